#pragma once
// The components browser: the main window's dock with one tab per open
// model, a "Scans" tab for stand-alone scans and the "Object Info" tab, each
// a page with one list view, inside a frame coloured after the window that
// the current tab belongs to.

#include "core/SeamStatus.h"
#include "ObjectInfoText.h"
#include <QDockWidget>
#include <QColor>

#include <memory>
#include <string>
#include <vector>

class CompBrowserInfoItem;
class ComponentsBrowser;
class GenericListView;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QTabWidget;

// What the browser asks of the command object and the model windows.
struct BrowserWindowHooks {
    // Scrolls the page's model window into view (raised too when asked).
    void (*bringModelWindowIntoView)(class ComponentsBrowserPage* page, bool raise) = nullptr;
    // The colour number of the page's model window, -1 when it has none.
    int (*modelWindowColour)(class ComponentsBrowserPage* page) = nullptr;
    // True when the object owns the row's entity (the connector rows' owners).
    bool (*rowBelongsTo)(void* rowEntity, const void* object) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(bringModelWindowIntoView), SEAM_MEMBER(modelWindowColour), SEAM_MEMBER(rowBelongsTo)};
    }
};
static_assert(sizeof(BrowserWindowHooks) == 3 * sizeof(void (*)()), "a new slot is listed in members()");
BrowserWindowHooks& browserWindowHooks();

class ComponentsBrowserPage : public QObject {
    Q_OBJECT
public:
    ComponentsBrowserPage(ComponentsBrowser* browser, QTabWidget* tabs, const char* name, int number);
    ~ComponentsBrowserPage() override;

    ComponentsBrowser* getBrowser() const { return browser_; }
    const std::string& getName() const { return name_; }
    QWidget* getPageWidget() const { return pageWidget_; }
    GenericListView* getListView() const { return listView_; }
    void setModelName(const std::string& name);
    void resetHeader();
    // Rows of the Object Info page from "attribute,kind,value,..." ("\," keeps a comma).
    void fillObjectInfo(const std::string& text);
    // Empties the list and the information rows it showed.
    void clearInfoRows();

private:
    ComponentsBrowser* browser_;
    QTabWidget* tabs_;
    std::string name_;
    QWidget* pageWidget_ = nullptr;
    QHBoxLayout* tabLayout_ = nullptr;
    GenericListView* listView_ = nullptr;
    std::vector<std::unique_ptr<CompBrowserInfoItem>> infoRows_;
};

class ComponentsBrowser : public QDockWidget {
    Q_OBJECT
public:
    ComponentsBrowser(QWidget* owner, int width, int height, QWidget* parent, const char* name);
    ~ComponentsBrowser() override;

    ComponentsBrowserPage* addPage(const char* name);
    ComponentsBrowserPage* getStandalonesPage();
    GenericListView* getStandalonesListView();
    ComponentsBrowserPage* getInfoPage() const { return infoPage_; }
    void getInfoListView();
    bool removePage(ComponentsBrowserPage* page);
    void setFrameColour(int colourNumber);
    int getFrameColour() const { return frameColour_; }
    QColor frameBackground() const;
    QTabWidget* tabWidget() const { return tabs_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    ComponentsBrowserPage* page(int index) const;

public slots:
    void clickedTab(QWidget* pageWidget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tabChange(bool raise);

    std::vector<std::unique_ptr<ComponentsBrowserPage>> pages_;
    QWidget* owner_;
    QFrame* frame_ = nullptr;
    QGridLayout* topLayout_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ComponentsBrowserPage* standalonesPage_ = nullptr;
    ComponentsBrowserPage* infoPage_ = nullptr;
    int frameColour_ = 0;
    QColor savedBackground_;
    int pageCounter_ = -1;
};

extern QString objectInfoPageName;

// The main window's step: the browser docked at width 248, height 572.
ComponentsBrowser* createComponentsBrowser(QWidget* mainWindow);
// The browser of the main window, or null.
ComponentsBrowser* mainComponentsBrowser();
// "plant.sat" less "." and the model extension: "plant".
std::string pageLabelOf(const std::string& name);
