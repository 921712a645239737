#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "platform/com/ole_control.h"
#include "platform/outlook/host/host.h"
#include "platform/outlook/host/html_page.h"

class QLabel;

namespace outlook::gui {

// A folder home page as the host shows it without a web engine: the page's OBJECT elements,
// each control created from its class identifier (CoCreateInstance, so from the library the
// registry names) and activated in place in a site window of the page, sized as the element
// says. An object whose control cannot be made shows why in its place.
class FolderHomePageView : public QWidget {
public:
    explicit FolderHomePageView(QWidget* parent = nullptr);
    ~FolderHomePageView() override;

    // Loads and shows the page at `url` (LoadPage); an error text when the page cannot be read.
    HostStatus Show(const std::string& url);
    // Lets every control go.
    void Clear();

    const std::string& Url() const { return url_; }
    const HtmlPage& Page() const { return page_; }
    // The control of each object, in page order; empty where it could not be made.
    std::vector<com::Ptr<com::IUnknown>> Controls() const;
    // The site window of object `index` (the control's parent).
    QWidget* Site(std::size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ObjectSite {
        HtmlObject object;
        QWidget* widget = nullptr;  // owned by the view
        com::Ptr<com::IOleObject> ole;
        com::Ptr<com::IOleInPlaceObject> inPlace;
    };
    void Place();

    std::string url_;
    HtmlPage page_;
    std::vector<ObjectSite> sites_;
    QLabel* message_;
};

}  // namespace outlook::gui
