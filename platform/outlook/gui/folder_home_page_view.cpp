/*
 * Shows a folder home page as a column of hosted controls. Show clears any earlier page, loads and
 * parses the URL, and builds one site widget for each OBJECT element. Each site gets a native
 * window, and the control named by the element's class id is created and activated in place inside
 * it. A page that cannot be loaded gets a centred message over the whole view. A control that
 * cannot be created or activated gets a label with its HRESULT inside its own site. Place lays the
 * sites out after each Show and each resize, and the destructor runs Clear.
 */
#include "platform/outlook/gui/folder_home_page_view.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/com/class_registry.h"
#include "platform/outlook/host/folder_home_page.h"
#include "platform/win/gui/window_bridge.h"

namespace outlook::gui {
namespace {

// Gives eight upper-case hex digits after 0x, so 5 becomes 0x00000005; the 16-byte buffer holds
// those 10 characters and the terminator.
QString Hex(com::HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return QString::fromLatin1(text);
}

}  // namespace

FolderHomePageView::FolderHomePageView(QWidget* parent)
    : QWidget(parent), message_(new QLabel(this)) {
    setObjectName(QStringLiteral("FolderHomePage"));
    setAutoFillBackground(true);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->hide();
}

FolderHomePageView::~FolderHomePageView() {
    Clear();  // the controls go while their site windows still exist
}

// Each control is deactivated, closed without saving and released before its site widget is
// deleted, so no control is left pointing at a deleted window; the page, URL and message are then
// reset so the next Show starts empty.
void FolderHomePageView::Clear() {
    for (auto& site : sites_) {
        if (site.inPlace) (void)site.inPlace->InPlaceDeactivate();
        if (site.ole) (void)site.ole->Close(com::OLECLOSE_NOSAVE);
        site.inPlace = nullptr;
        site.ole = nullptr;
        delete site.widget;
    }
    sites_.clear();
    page_ = HtmlPage{};
    url_.clear();
    message_->hide();
}

HostStatus FolderHomePageView::Show(const std::string& url) {
    Clear();
    url_ = url;
    std::string text;
    // On failure url_ stays set but no sites are built; the message is sized to the view now, and
    // Place keeps it sized while it is visible.
    if (auto status = LoadPage(url, text); !status.ok()) {
        message_->setText(QString::fromStdString("The page cannot be shown.\n\n" + status.error));
        message_->setGeometry(rect());
        message_->show();
        return status;
    }
    page_ = ParseHtmlPage(text);
    for (const auto& object : page_.objects) {
        ObjectSite site;
        site.object = object;
        site.widget = new QWidget(this);
        site.widget->setObjectName(QString::fromStdString(object.id));
        // The control is activated into this native handle, which makes the site widget the
        // control's parent.
        const win::HWND handle = win::gui::Attach(site.widget, "HomePageSite");
        std::optional<com::CLSID> clsid = object.Clsid();
        // An object with no usable class id takes the same error path as a failed
        // CoCreateInstance, reported as class-not-registered.
        com::HRESULT hr = clsid ? com::S_OK : com::REGDB_E_CLASSNOTREG;
        if (clsid) {
            void* raw = nullptr;
            hr = com::CoCreateInstance(*clsid, com::IOleObject::iid, &raw);
            if (com::Succeeded(hr)) {
                site.ole = com::Ptr<com::IOleObject>::Adopt(static_cast<com::IOleObject*>(raw));
                raw = nullptr;
                // The in-place interface is optional; without it the control still activates, but
                // Place cannot hand it new rectangles.
                if (com::Succeeded(site.ole->QueryInterface(com::IOleInPlaceObject::iid, &raw))) {
                    site.inPlace = com::Ptr<com::IOleInPlaceObject>::Adopt(
                        static_cast<com::IOleInPlaceObject*>(raw));
                }
                // The rectangle is empty here; Place gives the real size once every site exists.
                hr = site.ole->DoVerb(com::OLEIVERB_INPLACEACTIVATE, handle, win::RECT{});
            }
        }
        // Dropping both pointers makes Controls report null for this site and makes Clear skip it,
        // while the site still keeps its slot in page order.
        if (com::Failed(hr)) {
            site.ole = nullptr;
            site.inPlace = nullptr;
            auto* why = new QLabel(QStringLiteral("The control %1 cannot be shown (error %2).")
                                       .arg(QString::fromStdString(object.classid), Hex(hr)),
                                   site.widget);
            why->setWordWrap(true);
            why->setAlignment(Qt::AlignCenter);
            auto* layout = new QVBoxLayout(site.widget);
            layout->addWidget(why);
        }
        site.widget->show();
        sites_.push_back(std::move(site));
    }
    Place();
    return HostStatus::Ok();
}

// One entry per site, even where the control failed, so an index here matches Site(index) and the
// page's object order.
std::vector<com::Ptr<com::IUnknown>> FolderHomePageView::Controls() const {
    std::vector<com::Ptr<com::IUnknown>> controls;
    for (const auto& site : sites_) {
        controls.push_back(site.ole ? com::Ptr<com::IUnknown>(site.ole) : nullptr);
    }
    return controls;
}

QWidget* FolderHomePageView::Site(std::size_t index) const {
    return index < sites_.size() ? sites_[index].widget : nullptr;
}

void FolderHomePageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Place();
}

// The objects one below the other from the body's margins, each as wide and high as its element
// says of the room that is left.
void FolderHomePageView::Place() {
    if (message_->isVisible()) message_->setGeometry(rect());
    int top = page_.topMargin;
    for (auto& site : sites_) {
        // Width is measured against the view minus the left margin, height against what is left
        // below `top`, so each later object has less height to claim.
        const int width = ObjectLength(site.object.width, this->width() - page_.leftMargin);
        const int height = ObjectLength(site.object.height, this->height() - top);
        site.widget->setGeometry(page_.leftMargin, top, width, height);
        if (site.inPlace) {
            // The control's rectangles are relative to its own site window, so they start at 0,0.
            const win::RECT position{0, 0, width, height};
            (void)site.inPlace->SetObjectRects(position, position);
        }
        // With a top margin of 10 and objects 100 and 50 high, the sites sit at y=10 and y=110.
        top += height;
    }
}

}  // namespace outlook::gui
