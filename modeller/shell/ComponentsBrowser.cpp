/*
 * Builds the dock of tabbed pages and keeps pages, tabs and frame colour in step. The browser owns
 * its pages in pages_, while each page puts its own widget into the shared tab widget and takes it
 * out again when destroyed. A change of tab or a double click on the tab bar ends in tabChange,
 * which asks the window hooks for the model window and its colour. Texts for the Object Info page
 * arrive through the objectInfoHooks slots, filled during static initialisation, and reach
 * whichever browser theBrowser points to.
 */
#include "ComponentsBrowser.h"

#include "core/Seam.h"
#include "BrowserEntries.h"
#include "DebugFlags.h"
#include "EntityListViewItem.h"
#include "GenericListView.h"
#include "MainWindowServices.h"
#include "ProgramFonts.h"
#include "PyxFunctionality.h"
#include "RunLog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <sstream>

// Set by the browser's constructor before it adds the information page, because a page recognises
// itself as that page by comparing its name with this one.
QString objectInfoPageName;

namespace {

ComponentsBrowser* theBrowser = nullptr;

QString browserTr(const char* text) { return QCoreApplication::translate("ComponentsBrowser", text); }
QString browserPageTr(const char* text) { return QCoreApplication::translate("ComponentsBrowserPage", text); }

// Fields of an information text: split at ",", where "\," keeps the comma.
std::vector<std::string> infoFields(const std::string& text)
{
    // Starts with one empty field, so an empty text gives one field, not none. The text "a\,b,1,c"
    // gives "a,b", "1" and "c".
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
            fields.back() += ',';
            ++i;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

BrowserWindowHooks& browserWindowHooks()
{
    static BrowserWindowHooks hooks;
    return hooks;
}

std::string pageLabelOf(const std::string& name)
{
    std::string extension;
    unionType value;
    if (getPyxFnc(&value, 1, 13, 0, 0) == 0 && value.p) {
        // Only the first word counts, and its leading stars and dots are dropped: "*.sat" becomes
        // "sat".
        std::istringstream words(*static_cast<std::string*>(value.p));
        words >> extension;
        while (!extension.empty() && (extension.front() == '*' || extension.front() == '.'))
            extension.erase(extension.begin());
    } else {
        runLog << "ComponentsBrowserPage::ComponentsBrowserPage ==> problem getting pyxFunctionality" << std::endl;
    }
    // If the query failed, the extension is empty and the ending is a single ".", so only a final
    // dot is cut off. The comparison is case-sensitive: with "sat", the name "plant.SAT" keeps its
    // ending.
    const std::string ending = "." + extension;
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        return name.substr(0, name.size() - ending.size());
    return name;
}

// ---------------------------------------------------------------------------

ComponentsBrowserPage::ComponentsBrowserPage(ComponentsBrowser* browser, QTabWidget* tabs, const char* name,
                                             int number)
    : QObject(tabs), browser_(browser), tabs_(tabs)
{
    setObjectName(name ? QString::fromLocal8Bit(name) : QString("modelPage"));
    name_ = name ? name : "";
    // Without a browser the page gets neither widget nor list; the other methods test for these
    // nulls and do nothing with them.
    if (!browser_) {
        runLog << "ComponentsBrowserPage::ComponentsBrowserPage ==> NULL componentsBrowser" << std::endl;
        return;
    }
    pageWidget_ = new QWidget(tabs);
    pageWidget_->setObjectName(QString::fromLocal8Bit(name_.c_str()));
    tabLayout_ = new QHBoxLayout(pageWidget_);
    tabLayout_->setObjectName("tabLayout");
    tabLayout_->setContentsMargins(3, 3, 3, 3);
    tabLayout_->setSpacing(6);
    listView_ = new GenericListView(nullptr, pageWidget_, browserPageRole, nullptr,
                                    ("browserPage" + std::to_string(number)).c_str());
    tabLayout_->addWidget(listView_);
    const bool info = QString::fromLocal8Bit(name_.c_str()) == objectInfoPageName;
    if (info) {
        listView_->setColumnCount(2);
        listView_->setHeaderLabels({browserPageTr("Attribute"), browserPageTr("Value")});
    } else {
        listView_->setColumnCount(1);
        listView_->setHeaderLabels({browserPageTr("Filename")});
    }
    listView_->setAcceptDrops(false);
    listView_->viewport()->setAcceptDrops(false);
    if (programSmallFont)
        listView_->header()->setFont(*programSmallFont);
    // Puts the page's name in place of "Filename". The information page is left out because this
    // would overwrite its "Attribute" heading.
    if (!info)
        resetHeader();
    connect(listView_, &GenericListView::showPageSignal, tabs, [tabs](QWidget* page) {
        if (page)
            tabs->setCurrentWidget(page);
    });
    connect(listView_, &QTreeWidget::itemExpanded, listView_, &GenericListView::expandNode);
    tabs->addTab(pageWidget_, QString::fromLocal8Bit(pageLabelOf(name_).c_str()));
}

ComponentsBrowserPage::~ComponentsBrowserPage()
{
    runLog << "ComponentsBrowserPage::~ComponentsBrowserPage " << static_cast<const void*>(this) << std::endl;
    // The information rows own their items: they go before the list.
    infoRows_.clear();
    // removeTab only detaches the widget and does not delete it, so the delete below is still
    // needed; that also destroys the layout and the list inside it. The tab widget must therefore
    // still exist when a page is destroyed.
    if (pageWidget_ && tabs_) {
        const int index = tabs_->indexOf(pageWidget_);
        if (index >= 0)
            tabs_->removeTab(index);
    }
    delete pageWidget_;
}

void ComponentsBrowserPage::resetHeader()
{
    if (!listView_)
        return;
    // A new header also means an empty list: the rows go as well, not just the heading.
    clearInfoRows();
    listView_->headerItem()->setText(0, QString::fromLocal8Bit(name_.c_str()));
}

void ComponentsBrowserPage::clearInfoRows()
{
    // The rows own their items and so go before the list is cleared. The connector owner and item
    // are forgotten too, otherwise the next filling would carry on from rows that no longer exist.
    infoRows_.clear();
    linkedConnectorOwner = nullptr;
    connectorItem = nullptr;
    if (listView_)
        listView_->clearList();
}

void ComponentsBrowserPage::setModelName(const std::string& name)
{
    // The tab gets the short label and the list header the full name: "plant.sat" shows as "plant"
    // on the tab.
    name_ = name;
    const std::string label = pageLabelOf(name);
    if (componentsBrowserDebug)
        runLog << "label = ||" << label << "||" << std::endl;
    if (tabs_ && pageWidget_)
        tabs_->setTabText(tabs_->indexOf(pageWidget_), QString::fromLocal8Bit(label.c_str()));
    if (listView_)
        listView_->headerItem()->setText(0, QString::fromLocal8Bit(name.c_str()));
}

void ComponentsBrowserPage::fillObjectInfo(const std::string& text)
{
    if (!listView_)
        return;
    listView_->setRootIsDecorated(false);
    clearInfoRows();
    const std::vector<std::string> fields = infoFields(text);
    // Too few fields for one row: the page stays empty, which is also how an empty text clears it.
    if (fields.size() < 3)
        return;
    // Three fields make a row: attribute, kind, value. Seven fields give rows at 0 and 3, and the
    // seventh is dropped because no full group is left. A kind that is not a number counts as 0.
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        const int kind = std::atoi(fields[i + 1].c_str());
        auto row = std::make_unique<CompBrowserInfoItem>(std::vector<std::string>{fields[i], fields[i + 2]}, kind);
        row->setListView(listView_);
        row->idItem();
        infoRows_.push_back(std::move(row));
    }
}

// ---------------------------------------------------------------------------

ComponentsBrowser::ComponentsBrowser(QWidget* owner, int width, int height, QWidget* parent, const char* name)
    : QDockWidget(parent), owner_(owner)
{
    setObjectName(name ? name : "componentsBrowser");
    // Without an owner there is no frame, no tab widget and no information page, and theBrowser is
    // not set; addPage then returns null.
    if (!owner_) {
        runLog << "ComponentsBrowser::ComponentsBrowser ==> NULL pyxInterface" << std::endl;
        return;
    }
    resize(width, height);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    setWindowTitle(browserTr("Model Components Browser"));

    frame_ = new QFrame(this);
    frame_->setObjectName("componentsBrowserColourFrame");
    frame_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    frame_->setAutoFillBackground(true);
    topLayout_ = new QGridLayout(frame_);
    topLayout_->setObjectName("topLayout");
    topLayout_->setContentsMargins(2, 2, 2, 2);
    tabs_ = new QTabWidget(frame_);
    tabs_->setObjectName("componentsBrowserTabWidget");
    if (programFont)
        tabs_->setFont(*programFont);
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setTabShape(QTabWidget::Triangular);
    tabs_->setAutoFillBackground(true);
    topLayout_->addWidget(tabs_, 0, 0);
    setWidget(frame_);

    // Mouse events on the tabs go to the tab bar, not to this dock, so the double click has to be
    // caught there by a filter.
    for (QTabBar* bar : tabs_->findChildren<QTabBar*>())
        bar->installEventFilter(this);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { clickedTab(tabs_->widget(index)); });

    pageCounter_ = -1;
    // Must be saved before the first page is added: the first tab becomes current at once, and the
    // signal connected above leads to setFrameColour, which uses this colour.
    savedBackground_ = palette().color(QPalette::Window);
    objectInfoPageName = browserTr("Object Info");
    infoPage_ = addPage(objectInfoPageName.toLocal8Bit().constData());
    standalonesPage_ = nullptr;
    theBrowser = this;
}

ComponentsBrowser::~ComponentsBrowser()
{
    runLog << "ComponentsBrowser::~ComponentsBrowser" << std::endl;
    if (theBrowser == this)
        theBrowser = nullptr;
    // Removing tabs changes the current one, and the signal would call clickedTab while the pages
    // are being destroyed.
    if (tabs_)
        disconnect(tabs_, nullptr, this, nullptr);
    // The pages go before the tab widget. They are its QObject children, so deleting it first
    // would delete them and leave pages_ to delete them again; their destructors also still use
    // it.
    pages_.clear();
    delete tabs_;
    tabs_ = nullptr;
}

ComponentsBrowserPage* ComponentsBrowser::addPage(const char* name)
{
    if (!tabs_) {
        runLog << "ComponentsBrowser::addPage() ==> no tab widget: cannot add page !" << std::endl;
        return nullptr;
    }
    // The counter only goes up, so list names such as "browserPage0" are not reused after a page
    // is removed, as they could be if taken from the size of pages_. The pointer returned below
    // stays owned by pages_ and is valid until the page is removed.
    pages_.push_back(std::make_unique<ComponentsBrowserPage>(this, tabs_, name, ++pageCounter_));
    if (componentsBrowserDebug)
        runLog << "ComponentsBrowser::addPage() ==> number of pages currently = " << pages_.size() << std::endl;
    return pages_.back().get();
}

ComponentsBrowserPage* ComponentsBrowser::page(int index) const
{
    return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)].get() : nullptr;
}

ComponentsBrowserPage* ComponentsBrowser::getStandalonesPage()
{
    // Created on first use. removePage sets the pointer back to null, so a later call makes a new
    // page instead of returning a destroyed one.
    if (!standalonesPage_)
        standalonesPage_ = addPage("Scans");
    return standalonesPage_;
}

GenericListView* ComponentsBrowser::getStandalonesListView()
{
    ComponentsBrowserPage* scans = getStandalonesPage();
    if (!scans || !scans->getListView()) {
        runLog << "ComponentsBrowser::getStandalonesListView ==> NULL GenericListView !!" << std::endl;
        return nullptr;
    }
    return scans->getListView();
}

void ComponentsBrowser::getInfoListView()
{
    if (!infoPage_ || !infoPage_->getListView()) {
        runLog << "ComponentsBrowser::getInfoListView ==> NULL GenericListView !!" << std::endl;
        return;
    }
    // Returns no list: it brings the information tab to the front through the signal that the
    // page's constructor connected to the tab widget.
    emit infoPage_->getListView()->showPageSignal(infoPage_->getPageWidget());
}

bool ComponentsBrowser::removePage(ComponentsBrowserPage* page)
{
    auto found = std::find_if(pages_.begin(), pages_.end(), [page](const auto& p) { return p.get() == page; });
    if (found == pages_.end())
        return false;
    if (page == standalonesPage_)
        standalonesPage_ = nullptr;
    if (page == infoPage_)
        infoPage_ = nullptr;
    // The page goes once the list no longer holds it: taking its tab away
    // may make another page current, which walks the list.
    std::unique_ptr<ComponentsBrowserPage> gone = std::move(*found);
    pages_.erase(found);
    gone.reset();
    return true;
}

void ComponentsBrowser::setFrameColour(int colourNumber)
{
    frameColour_ = colourNumber;
    if (!frame_)
        return;
    QPalette framePalette = frame_->palette();
    framePalette.setColor(QPalette::Window, colourByIndex(colourNumber));
    frame_->setPalette(framePalette);
    // Qt passes a palette on to child widgets, so the tabs get the saved background back and the
    // colour shows only in the frame around them.
    QPalette tabPalette = tabs_->palette();
    tabPalette.setColor(QPalette::Window, savedBackground_);
    tabs_->setPalette(tabPalette);
}

QColor ComponentsBrowser::frameBackground() const
{
    return frame_ ? frame_->palette().color(QPalette::Window) : QColor();
}

void ComponentsBrowser::tabChange(bool raise)
{
    if (!tabs_)
        return;
    const int index = tabs_->currentIndex();
    // The constructor puts Object Info at index 0, and -1 means there is no current tab; both take
    // colour 0 and ask no hook.
    if (index <= 0) {
        setFrameColour(0);
        return;
    }
    ComponentsBrowserPage* current = nullptr;
    // Matched by widget, so the order of the tabs need not equal the order of pages_.
    for (const auto& p : pages_)
        if (p->getPageWidget() == tabs_->widget(index))
            current = p.get();
    if (!current)
        return;
    auto& hooks = browserWindowHooks();
    if (seamOrReport(hooks.bringModelWindowIntoView, "browserWindowHooks.bringModelWindowIntoView"))
        hooks.bringModelWindowIntoView(current, raise);
    // An empty slot gives -1, the same number the hook uses for a page without a model window.
    setFrameColour(seamOrReport(hooks.modelWindowColour, "browserWindowHooks.modelWindowColour")
                       ? hooks.modelWindowColour(current)
                       : -1);
}

// The widget is not needed, since tabChange asks the tab widget for the current tab itself. A
// plain change of tab does not raise the model window.
void ComponentsBrowser::clickedTab(QWidget*) { tabChange(false); }

bool ComponentsBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QTabBar*>(watched)) {
        // A double click does the same as a tab change but also raises the window. Returning true
        // keeps the event from the tab bar.
        tabChange(true);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

ComponentsBrowser* createComponentsBrowser(QWidget* mainWindow)
{
    // The main window is both owner and Qt parent, so the browser is deleted along with it.
    return new ComponentsBrowser(mainWindow, 248, 572, mainWindow, "componentsBrowser");
}

ComponentsBrowser* mainComponentsBrowser() { return theBrowser; }

namespace {

void fillObjectInfoPage(const std::string& text, bool show)
{
    ComponentsBrowser* browser = mainComponentsBrowser();
    if (!browser || !browser->getInfoPage())
        return;
    browser->getInfoPage()->fillObjectInfo(text);
    // An empty text has just cleared the page, and the user's current tab is left alone.
    if (show && !text.empty())
        browser->getInfoListView();
}

void clearObjectInfoPageFor(const void* object)
{
    ComponentsBrowser* browser = mainComponentsBrowser();
    ComponentsBrowserPage* info = browser ? browser->getInfoPage() : nullptr;
    GenericListView* list = info ? info->getListView() : nullptr;
    if (!list)
        return;
    auto belongs = browserWindowHooks().rowBelongsTo;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto* row = dynamic_cast<EntityListViewItem*>(list->topLevelItem(i));
        if (!row || !row->entity)
            continue;
        // Connector rows hold the object itself; other rows name it in their second column.
        const bool infoKind = row->kind >= 130 && row->kind <= 134;
        // Only kinds 130 to 134 are cast to an entry. A row of another kind, say 135, can match
        // only by its own address or through the hook.
        auto* infoRow = infoKind ? dynamic_cast<CompBrowserInfoItem*>(static_cast<CompBrowserEntry*>(row->entity)) : nullptr;
        const bool named = infoRow && infoRow->getLinkedEntry() == object;
        if (row->entity == object || named || (belongs && belongs(row->entity, object))) {
            // One matching row empties the whole page. That destroys the items being walked, so
            // the loop must end here.
            info->clearInfoRows();
            return;
        }
    }
}

// Exists for its initialiser, which fills the slots during static initialisation; the value itself
// is not used.
const bool objectInfoSet = [] {
    objectInfoHooks().show = fillObjectInfoPage;
    objectInfoHooks().clearFor = clearObjectInfoPageFor;
    return true;
}();

}  // namespace

// The browser fills the Object Info slots when this file is linked; shell's
// link options name this so that every program that links the shell has it.
extern "C" {
int components_browser_anchor = 1;
}

// The seams declared here, in the list the start-up checks.
namespace {
// Passes a function rather than a list of members, so the slots are read when it is called.
const SeamListing listedSeam("browserWindowHooks", [] { return browserWindowHooks().members(); });
}  // namespace
