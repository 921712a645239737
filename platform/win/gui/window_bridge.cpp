#include "platform/win/gui/window_bridge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "platform/win/message_queue.h"
#include "platform/win/messages.h"

namespace win::gui {
namespace {

struct Binding {
    QPointer<QWidget> widget;
    bool owned = false;  // the bridge made the handle and destroys it with the widget
    std::function<bool()> onUserClose;
};

LPARAM PointParam(QPoint point) {
    return MAKELPARAM(static_cast<WORD>(static_cast<std::int16_t>(point.x())),
                      static_cast<WORD>(static_cast<std::int16_t>(point.y())));
}

// Watches the application's events and turns those of widgets with handles into messages.
class Bridge : public QObject {
public:
    std::map<HWND, Binding> bindings;

    static Bridge& Get() {
        static Bridge* bridge = [] {
            auto* made = new Bridge;  // lives as long as the application (parented below)
            made->setParent(qApp);
            qApp->installEventFilter(made);
            return made;
        }();
        return *bridge;
    }

    HWND Find(const QWidget* widget) {
        for (auto it = bindings.begin(); it != bindings.end();) {
            if (!IsWindow(it->first)) {
                it = bindings.erase(it);
                continue;
            }
            if (it->second.widget == widget) return it->first;
            ++it;
        }
        return nullptr;
    }

    // One handle per widget: a new binding replaces the old one (whose handle goes when the
    // bridge made it).
    void Add(HWND window, QWidget* widget, Binding binding) {
        for (auto it = bindings.begin(); it != bindings.end();) {
            if (it->second.widget != widget || it->first == window) {
                ++it;
                continue;
            }
            const HWND old = it->first;
            const bool owned = it->second.owned;
            it = bindings.erase(it);
            if (owned && IsWindow(old)) DestroyWindow(old);
        }
        binding.widget = widget;
        bindings[window] = std::move(binding);
        QObject::connect(widget, &QObject::destroyed, this, [this, window] { Gone(window); });
    }

    // The widget was deleted: the handles the bridge made go with it.
    void Gone(HWND window) {
        auto it = bindings.find(window);
        if (it == bindings.end()) return;
        const bool owned = it->second.owned;
        bindings.erase(it);
        if (owned && IsWindow(window)) DestroyWindow(window);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ApplicationActivate:
            case QEvent::ApplicationDeactivate:
                if (object == qApp) ActivateApp(event->type() == QEvent::ApplicationActivate);
                break;
            case QEvent::Show:
                // Every window gets a handle, also those made by code that knows nothing of the
                // bridge (a message box, a plug-in's dialog).
                if (auto* widget = qobject_cast<QWidget*>(object);
                    widget &&
                    (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog) &&
                    !Find(widget))
                    AttachShown(
                        widget);  // not menus and tooltips: they are no windows of their own
                break;
            case QEvent::Close:
                if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow())
                    return UserClose(widget, static_cast<QCloseEvent*>(event));
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                if (auto* widget = qobject_cast<QWidget*>(object))
                    Mouse(widget, static_cast<QMouseEvent*>(event));
                break;
            default:
                break;
        }
        return false;
    }

private:
    void AttachShown(QWidget* widget);

    void ActivateApp(bool active) {
        std::vector<HWND> tops;
        for (const auto& [window, binding] : bindings) {
            if (binding.widget && binding.widget->isWindow() && IsWindow(window))
                tops.push_back(window);
        }
        for (HWND window : tops)
            SendMessage(window, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    }

    // Returns true when the close is refused (the event is then consumed).
    bool UserClose(QWidget* widget, QCloseEvent* event) {
        HWND window = Find(widget);
        if (!window) return false;
        Binding& binding = bindings[window];
        bool close = true;
        if (binding.onUserClose) {
            auto decide = binding.onUserClose;
            close = decide();
        } else {
            SendMessage(window, WM_CLOSE, 0, 0);
            close = !IsWindow(window);
        }
        if (close) return false;
        event->ignore();
        return true;
    }

    void Mouse(QWidget* widget, QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) return;
        // The nearest widget with a handle, so a click on a child reaches its window.
        for (QWidget* at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
            HWND window = Find(at);
            if (!window) continue;
            const QPoint point = at->mapFromGlobal(event->globalPosition().toPoint());
            const bool down = event->type() == QEvent::MouseButtonPress;
            PostMessage(window, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0,
                        PointParam(point));
            return;
        }
    }
};

// Runs the thread's pending messages from the event loop.
class Pump : public QObject {
public:
    void Schedule() {
        QPointer<Pump> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) self->Run();
            },
            Qt::QueuedConnection);
    }
    void Run() {
        ProcessPendingMessages();
        int code = 0;
        if (TakeQuitRequest(&code)) QCoreApplication::exit(code);
    }
};

std::unique_ptr<Pump> g_pump;

RECT RectOf(const QWidget* widget) {
    const QRect frame = widget->geometry();
    return RECT{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
}

}  // namespace

void Bridge::AttachShown(QWidget* widget) {
    // Dialogs have the dialog class, as on Windows.
    Attach(widget, qobject_cast<QDialog*>(widget) ? "#32770" : "QtWindow");
}

HWND Attach(QWidget* widget, std::string_view class_name, WindowProc proc, HWND parent) {
    if (!widget) return nullptr;
    WindowSpec spec;
    spec.class_name = std::string(class_name);
    spec.text = widget->windowTitle().toStdString();
    spec.parent = parent;
    spec.rect = RectOf(widget);
    spec.proc = std::move(proc);
    HWND window = CreateWindow(std::move(spec));
    if (!window) return nullptr;
    Binding binding;
    binding.owned = true;
    Bridge::Get().Add(window, widget, std::move(binding));
    QObject::connect(widget, &QWidget::windowTitleChanged, &Bridge::Get(),
                     [window](const QString& title) {
                         if (IsWindow(window)) SetWindowText(window, title.toStdString());
                     });
    return window;
}

void Bind(QWidget* widget, HWND window, std::function<bool()> on_user_close) {
    if (!widget || !IsWindow(window)) return;
    Binding binding;
    binding.onUserClose = std::move(on_user_close);
    Bridge::Get().Add(window, widget, std::move(binding));
}

HWND HandleOf(const QWidget* widget) {
    return widget ? Bridge::Get().Find(widget) : nullptr;
}

QWidget* WidgetOf(HWND window) {
    if (!IsWindow(window)) return nullptr;
    auto& bindings = Bridge::Get().bindings;
    auto it = bindings.find(window);
    return it == bindings.end() ? nullptr : it->second.widget.data();
}

QWidget* WidgetFor(HWND window) {
    if (!IsWindow(window)) return nullptr;
    if (QWidget* existing = WidgetOf(window)) return existing;
    QWidget* parent = WidgetFor(GetParent(window));
    auto* widget = new QWidget(parent);  // owned by its parent, or deleted when the window goes
    widget->setWindowTitle(QString::fromStdString(WindowText(window)));
    RECT rect{};
    if (GetWindowRect(window, rect) && parent) {
        POINT origin{rect.left, rect.top};
        ScreenToClient(GetParent(window), origin);
        widget->setGeometry(origin.x, origin.y, rect.right - rect.left, rect.bottom - rect.top);
    }
    Bridge::Get().Add(window, widget, Binding{});
    return widget;
}

void SetOwner(QWidget* dialog, HWND owner) {
    if (!dialog) return;
    QWidget* ownerWidget = WidgetOf(owner);
    if (ownerWidget) {
        dialog->setParent(ownerWidget->window(), dialog->windowFlags() | Qt::Dialog);
        dialog->setWindowModality(Qt::WindowModal);
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
    }
}

void StartMessagePump() {
    if (g_pump) return;
    Bridge::Get();
    g_pump = std::make_unique<Pump>();
    Pump* pump = g_pump.get();
    QPointer<Pump> guard(pump);
    SetMessageWaker([guard] {
        // Called from any thread: a queued call reaches the GUI thread's loop.
        if (guard) guard->Schedule();
    });
    pump->Schedule();  // whatever was posted before the pump started
}

void StopMessagePump() {
    SetMessageWaker({});
    g_pump.reset();
}

}  // namespace win::gui
