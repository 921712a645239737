#pragma once

#include <QLabel>
#include <functional>

class QMouseEvent;

namespace fernlink {

// A label that runs `onClick` when the left button is released over it: the web address of the
// about box and of the wizard.
class TClickLabel : public QLabel {
public:
    TClickLabel(QWidget* parent, std::function<void()> onClick);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};

}  // namespace fernlink
