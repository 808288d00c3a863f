#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/platform_doubles.h"
#include "tests/support/temp_dir.h"
#include "ui/dialog.h"
#include "ui/hyper_link.h"
#include "ui/list_controls.h"
#include "ui/qt_seams.h"
#include "ui/tab_sheet.h"
#include "ui/web_browser.h"

namespace {

using K = ControlKind;

// A dialog that counts what reaches its handlers.
class CountingDialog : public CDialog {
  public:
    using CDialog::CDialog;
    int initialised = 0;
    std::vector<int> timersFired;

  protected:
    bool OnInitDialog() override {
        ++initialised;
        return true;
    }
    void OnTimer(int id) override { timersFired.push_back(id); }
};

DialogTemplate sampleTemplate() {
    return {200,
            {120, 80},
            false,
            {
                {kNoControlId, K::Static, "名称：", QRect(4, 4, 30, 10)},
                {1001, K::Static, "-", QRect(36, 4, 80, 10)},
                {1002, K::Button, "确定", QRect(4, 20, 40, 14)},
                {1003, K::CheckBox, "记住", QRect(50, 20, 40, 10), kDisabled},
                {1004, K::Edit, "0", QRect(4, 40, 40, 12)},
                {1005, K::ComboBox, "", QRect(50, 40, 60, 12), kSorted},
                {1006, K::GroupBox, "统计", QRect(4, 56, 100, 20), kHidden},
            }};
}

TEST(Fonts, ChineseTextHasAFontToRenderWith) {
    // The install script brings one; without it every Chinese text shows as boxes.
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

TEST(DialogUnits, TurnIntoPixelsTheSameWayForEveryTemplate) {
    EXPECT_EQ(DialogUnitsToPixels(QSize(4, 8)), QSize(6, 13));
    EXPECT_EQ(DialogUnitsToPixels(QSize(355, 375)), QSize(532, 609));
    EXPECT_EQ(DialogUnitsToPixels(QRect(4, 8, 4, 8)), QRect(6, 13, 6, 13));
    // Neighbours stay flush however the edges round.
    const QRect left = DialogUnitsToPixels(QRect(0, 0, 3, 3));
    const QRect right = DialogUnitsToPixels(QRect(3, 3, 3, 3));
    EXPECT_EQ(left.right() + 1, right.left());
    EXPECT_EQ(left.bottom() + 1, right.top());
}

TEST(Dialog, BuildsItsControlsFromTheTemplateNamedByTheirIds) {
    CountingDialog dialog(sampleTemplate(), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(1001), nullptr);
    dialog.Create();
    dialog.Create();
    EXPECT_EQ(dialog.initialised, 1);
    EXPECT_EQ(dialog.size(), DialogUnitsToPixels(QSize(120, 80)));

    for (const ControlTemplate& control : sampleTemplate().controls) {
        if (control.id == kNoControlId) continue;
        QWidget* widget = dialog.findChild<QWidget*>(QString::number(control.id));
        ASSERT_NE(widget, nullptr) << control.id;
        EXPECT_EQ(widget, dialog.GetDlgItem(control.id));
        EXPECT_EQ(widget->geometry(), DialogUnitsToPixels(control.rect)) << control.id;
        EXPECT_EQ(widget->isEnabled(), !(control.flags & kDisabled)) << control.id;
        EXPECT_EQ(widget->isHidden(), bool(control.flags & kHidden)) << control.id;
    }
    EXPECT_NE(dialog.Item<QLabel>(1001), nullptr);
    EXPECT_NE(dialog.Item<QPushButton>(1002), nullptr);
    EXPECT_NE(dialog.Item<QCheckBox>(1003), nullptr);
    EXPECT_NE(dialog.Item<QLineEdit>(1004), nullptr);
    EXPECT_NE(dialog.Item<CComboBox>(1005), nullptr);
    EXPECT_NE(dialog.Item<QGroupBox>(1006), nullptr);

    for (int id : {1001, 1002, 1003, 1004, 1006}) {
        dialog.SetDlgItemText(id, "夜店 <b>7</b>");
        EXPECT_EQ(dialog.GetDlgItemText(id), "夜店 <b>7</b>") << id;
    }
    // Static texts are never read as markup.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST(Dialog, AWindowOfFixedSizeOffersNoMaximiseButtonAndAPageIsNoWindow) {
    CountingDialog window(sampleTemplate(), nullptr);
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);

    DialogTemplate pageTemplate = sampleTemplate();
    pageTemplate.child = true;
    CountingDialog page(pageTemplate, &window);
    EXPECT_FALSE(page.isWindow());
}

TEST(Dialog, TimersFireUntilKilled) {
    CountingDialog dialog(sampleTemplate(), nullptr);
    dialog.Create();
    dialog.SetTimer(7, 1);
    QTRY_VERIFY(dialog.timersFired.size() >= 2);
    dialog.KillTimer(7);
    const std::size_t fired = dialog.timersFired.size();
    // A timer of the same period set later fires, the killed one no more.
    dialog.SetTimer(8, 1);
    QTRY_VERIFY(dialog.timersFired.size() >= fired + 3);
    EXPECT_EQ(std::count(dialog.timersFired.begin() + static_cast<std::ptrdiff_t>(fired),
                         dialog.timersFired.end(), 7),
              0);
    EXPECT_EQ(dialog.timersFired.front(), 7);
}

TEST(ListCtrl, ReportStyleColumnsAsWideAsTheirHeadingsPlusExtraOrTheirDialogUnits) {
    CListCtrl list(nullptr);
    const std::string longText = " 1 小时 55 分 37 秒 剩余 ";
    list.SetColumns({{"编号", 20},
                     {"名称", 150, 0, "甲"},
                     {"Q号", 0},
                     {"状态", 90, 40},
                     {"时间", 10, 0, longText},
                     {"剩余", 0, 10, longText}});
    const QFontMetrics metrics = list.horizontalHeader()->fontMetrics();
    EXPECT_EQ(list.columnWidth(0), metrics.horizontalAdvance("编号") + 20);
    EXPECT_EQ(list.columnWidth(1), metrics.horizontalAdvance("名称") + 150);
    EXPECT_EQ(list.columnWidth(2), metrics.horizontalAdvance("Q号"));
    EXPECT_EQ(list.columnWidth(3), DialogUnitsToPixels(QSize(40, 0)).width());
    // Wide enough for the text, a cell's margin on either side and the grid
    // line.
    const int cellMargins =
        2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 1;
    for (int column : {4, 5})
        EXPECT_GE(
            list.columnWidth(column),
            list.fontMetrics().horizontalAdvance(QString::fromStdString(longText)) + cellMargins)
            << column;
    EXPECT_TRUE(list.showGrid());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list.horizontalHeader()->sectionsMovable());
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);

    list.SetRows({{"1", "<b>甲</b>", "10001"}, {"2", "乙"}});
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 1), "<b>甲</b>");
    EXPECT_EQ(list.GetItemText(1, 2), "");
    EXPECT_EQ(list.GetItemText(5, 0), "");
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(ListBox, InsertsAtTheGivenIndex) {
    CListBox list(nullptr);
    list.InsertString(0, "二");
    list.InsertString(0, "一");
    list.InsertString(99, "三");
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(0), "一");
    EXPECT_EQ(list.GetText(2), "三");
    EXPECT_EQ(list.GetText(3), "");
}

TEST(ComboBox, ASortedOneKeepsItsEntriesInOrder) {
    CComboBox sorted(true, nullptr);
    for (const char* text : {"charlie", "alpha", "bravo"}) sorted.AddString(text);
    EXPECT_EQ(sorted.GetLBText(0), "alpha");
    EXPECT_EQ(sorted.GetLBText(2), "charlie");
    CComboBox unsorted(false, nullptr);
    for (const char* text : {"charlie", "alpha"}) unsorted.AddString(text);
    EXPECT_EQ(unsorted.GetLBText(0), "charlie");
}

std::vector<std::string> entriesOf(const CComboBox& box) {
    std::vector<std::string> entries;
    for (int i = 0; i < box.GetCount(); ++i) entries.push_back(box.GetLBText(i));
    return entries;
}

TEST(ComboBox, AddingManyAtOncePutsEachWhereAddingItAloneWould) {
    using Texts = std::vector<std::string>;
    const struct {
        Texts there;
        Texts added;
    } cases[] = {
        {{}, {"30003", "10002", "100", "9", "200000", "10002"}},
        // Runs of new entries before, between and after those there.
        {{"bravo", "delta"}, {"echo", "alpha", "charlie", "Alpha", "delta", "able", "bravo"}},
        {{"王五"}, {"张三", "李四", "阿", "Zhang", "王五"}},
        {{"alpha"}, {}},
    };
    for (const auto& c : cases) {
        for (const bool sorted : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(c.added) + (sorted ? " sorted" : ""));
            CComboBox oneByOne(sorted, nullptr);
            CComboBox atOnce(sorted, nullptr);
            for (const std::string& text : c.there) {
                oneByOne.AddString(text);
                atOnce.AddString(text);
            }
            for (const std::string& text : c.added) oneByOne.AddString(text);
            atOnce.AddStrings(c.added);
            EXPECT_EQ(entriesOf(atOnce), entriesOf(oneByOne));
        }
    }
}

// The entries of the context menu that a right click at `at` on `target`
// opens, without their shortcut keys; the menu is closed again. Empty when
// none opens. Some widgets run their menu modally, others leave it open.
std::vector<std::string> contextMenuEntries(QWidget* target, QPoint at) {
    std::vector<std::string> entries;
    bool read = false;
    QTimer::singleShot(0, [&] {
        read = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries.push_back(action->text().section('\t', 0, 0).toStdString());
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &click);
    EXPECT_TRUE(QTest::qWaitFor([&] { return read; }, 5000));
    return entries;
}

// Chinese, but for an access key in Qt's manner ("复制(&C)").
bool speaksChinese(const std::string& entry) {
    const std::string text = std::regex_replace(entry, std::regex(R"(\(&[A-Z]\)$)"), "");
    return !text.empty() && std::none_of(text.begin(), text.end(),
                                         [](unsigned char ch) { return std::isalpha(ch); });
}

// Qt's own menus speak Chinese from Qt's own translation: those of edit
// boxes, of the read-only web view, and of the scroll bars of the lists.
TEST(QtTranslation, ContextMenusOfEditBoxesWebViewsAndScrollBarsAreChinese) {
    CountingDialog dialog(sampleTemplate(), nullptr);
    dialog.Create();
    auto* box = dialog.Item<CComboBox>(1005);
    box->setEditable(true);
    auto* password = dialog.Item<QLineEdit>(1004);
    password->setEchoMode(QLineEdit::Password);
    dialog.show();
    CWebBrowser view(nullptr);
    view.setHtml("<p>公告 <a href=\"http://example.test/\">详情</a></p>");
    view.show();
    CListBox log(nullptr);
    for (int i = 0; i < 100; ++i) log.InsertString(0, "收钱成功");
    log.resize(200, 100);
    log.show();

    const struct {
        const char* name;
        QWidget* target;
        std::size_t entries;
    } cases[] = {
        {"edit box", dialog.GetDlgItem(1004), 7},
        {"combo box", box->lineEdit(), 7},
        {"web view", view.viewport(), 3},
        {"scroll bar", log.verticalScrollBar(), 7},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> entries = contextMenuEntries(c.target, QPoint(2, 2));
        EXPECT_EQ(entries.size(), c.entries) << c.name;
        for (const std::string& entry : entries)
            EXPECT_TRUE(speaksChinese(entry)) << c.name << ": " << entry;
    }
}

DialogTemplate pageTemplate(int id) { return {id, {100, 60}, true, {}}; }

TEST(Dialog, EscapeInsideAPageEndsTheWindowAndLeavesThePageShown) {
    CountingDialog window(sampleTemplate(), nullptr);
    window.Create();
    // A page within a page, as a tab page sits in an account page.
    DialogTemplate outerTemplate = sampleTemplate();
    outerTemplate.child = true;
    DialogTemplate innerTemplate = pageTemplate(201);
    innerTemplate.controls = {{1010, K::ListView, "", QRect(2, 2, 90, 50)}};
    CDialog outer(outerTemplate, &window);
    CDialog inner(innerTemplate, &outer);
    outer.Create();
    inner.Create();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (QWidget* place :
         {inner.GetDlgItem(1010), static_cast<QWidget*>(&inner), outer.GetDlgItem(1004)}) {
        SCOPED_TRACE(place->objectName().toStdString());
        window.show();
        window.setResult(QDialog::Accepted);
        QTest::keyClick(place, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_FALSE(outer.isHidden());
        EXPECT_FALSE(inner.isHidden());
    }
}

TEST(TabSheet, HoldsSixteenPagesAndShowsTheClickedOne) {
    CTabSheet sheet(nullptr);
    std::vector<std::unique_ptr<CDialog>> pages;
    for (int i = 0; i < 17; ++i)
        pages.push_back(std::make_unique<CDialog>(pageTemplate(i), nullptr));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(sheet.AddPage("页" + std::to_string(i), pages[i].get()));
    EXPECT_FALSE(sheet.AddPage("页16", pages[16].get()));
    EXPECT_EQ(sheet.GetPageCount(), 16);

    sheet.resize(800, 300);
    sheet.Show();
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.count(), 16);
    EXPECT_EQ(sheet.tabText(3), "页3");
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_TRUE(pages[3]->IsCreated());
    EXPECT_FALSE(pages[3]->isVisible());

    QTest::mouseClick(sheet.tabBar(), Qt::LeftButton, {}, sheet.tabBar()->tabRect(3).center());
    EXPECT_EQ(sheet.currentIndex(), 3);
    EXPECT_TRUE(pages[3]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());
}

class HyperLinkTest : public ::testing::Test {
  protected:
    HyperLinkTest() : link("清空", &parent) {
        link.SetWebPageOpener(&opener);
        parent.resize(200, 100);
        link.move(10, 10);
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    QPoint inside() const { return link.rect().center(); }

    QWidget parent;
    CHyperLink link;
    RecordingWebPageOpener opener;
};

TEST_F(HyperLinkTest, AClickOpensOnlyWebAddressesAndAlwaysTellsTheParent) {
    struct Case {
        const char* linkText;
        bool opened;
    };
    const Case cases[] = {
        {"http://127.0.0.1/game.html", true},
        {"HTTPS://example.test/a?b=c", true},
        {"清空", false},
        {"换一个验证码", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.c", false},
        {"http://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        opener.opened.clear();
        link.SetTooltipText(c.linkText);
        EXPECT_EQ(link.toolTip().toStdString(), c.linkText);
        QSignalSpy clicks(&link, &CHyperLink::clicked);
        QTest::mouseClick(&link, Qt::LeftButton, {}, inside());
        EXPECT_EQ(clicks.count(), 1) << c.linkText;
        EXPECT_EQ(opener.opened.size(), c.opened ? 1u : 0u) << c.linkText;
        EXPECT_EQ(link.OpenUrl(), c.opened ? 0 : -1) << c.linkText;
    }
    link.SetOpenOnClick(false);
    link.SetTooltipText("http://127.0.0.1/");
    EXPECT_EQ(link.OpenUrl(), -1);
}

TEST_F(HyperLinkTest, ReleasingOutsideAfterAPressInsideDoesNothing) {
    link.SetTooltipText("http://127.0.0.1/");
    QSignalSpy clicks(&link, &CHyperLink::clicked);
    QTest::mousePress(&link, Qt::LeftButton, {}, inside());
    EXPECT_EQ(link.TextColour(), CHyperLink::kPressedColour);
    QTest::mouseMove(&link, QPoint(link.width() + 20, link.height() + 20));
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(link.width() + 20, link.height() + 20));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(link.IsPressed());
}

TEST_F(HyperLinkTest, ColoursFollowTheMouseAndTheEnabledState) {
    EXPECT_EQ(link.TextColour(), CHyperLink::kNormalColour);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    QEnterEvent enter(inside(), link.mapTo(&parent, inside()), link.mapToGlobal(inside()));
    QApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.TextColour(), CHyperLink::kHoverColour);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.TextColour(), CHyperLink::kNormalColour);
    link.setEnabled(false);
    EXPECT_NE(link.TextColour(), CHyperLink::kNormalColour);
}

TEST_F(HyperLinkTest, FitsItsTextAtTheNextPaint) {
    const int before = link.width();
    link.setText("换一个验证码");
    link.grab();
    EXPECT_GT(link.width(), before);
    EXPECT_EQ(link.size(), link.sizeHint());
    EXPECT_EQ(link.pos(), QPoint(10, 10));
}

TEST(WebAddress, OnlyAbsoluteHttpAndHttpsAddresses) {
    EXPECT_TRUE(IsWebAddress("http://game.test/game.html"));
    EXPECT_TRUE(IsWebAddress("https://127.0.0.1:8080/"));
    EXPECT_FALSE(IsWebAddress("game.test/game.html"));
    EXPECT_FALSE(IsWebAddress("ftp://game.test/"));
    EXPECT_FALSE(IsWebAddress("file:///tmp/x.html"));
    EXPECT_FALSE(IsWebAddress("http:///path"));
    EXPECT_FALSE(IsWebAddress("http://a b/"));
    EXPECT_FALSE(desktopWebPageOpener().openWebPage("file:///etc/passwd", {}));
}

// A program standing in for the desktop's opener: it writes how many
// arguments it got and the first one to "arguments" beside itself, then ends
// as `ending` says.
std::string writeOpener(const TempDir& dir, const std::string& name, const std::string& ending) {
    const std::filesystem::path script = dir / name;
    std::ofstream(script)
        << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/arguments\"\n"
        << ending << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
}

// Opens no end descriptor, as a kernel without process descriptors does.
int noProcessDescriptor(pid_t) {
    errno = ENOSYS;
    return -1;
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only a program that ends with a failure is reported, on the window's
// thread, which nothing held meanwhile; the address is the one argument.
TEST(ProgramWebPageOpener, TellsOfAProgramThatFailsAndOfNoOtherOnTheWindowsThread) {
    const struct {
        const char* ending;
        bool fails;
    } cases[] = {
        {"exit 0", false},
        {"exit 3", true},
        {"kill -9 $$", true},
    };
    // Nothing in it is read by a shell.
    const std::string url = "http://game.test/game.html?a=1&b=$(id);c";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        TempDir dir;
        ProgramWebPageOpener opener(writeOpener(dir, "opener", c.ending));
        int failures = 0;
        QThread* toldOn = nullptr;
        ASSERT_TRUE(opener.openWebPage(url, [&] {
            ++failures;
            toldOn = QThread::currentThread();
        }));
        EXPECT_EQ(failures, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.Busy(); }, 5000));
        EXPECT_EQ(failures, c.fails ? 1 : 0);
        if (c.fails) {
            EXPECT_EQ(toldOn, QCoreApplication::instance()->thread());
        }
        EXPECT_EQ(fileText(dir / "arguments"), "1|" + url);
    }
}

// Where no process descriptor can be had (an old kernel, a sandbox, the
// descriptor limit), every program is still collected and every failure
// told. The address's last part is the exit status.
TEST(ProgramWebPageOpener, WithoutAProcessDescriptorEveryEndIsCollectedAndEveryFailureTold) {
    TempDir dir;
    ProgramWebPageOpener opener(
        writeOpener(dir, "opener",
                    "touch \"$(dirname \"$0\")/pid.$$\"; sleep 0.2; exit \"${1##*/}\""),
        noProcessDescriptor);
    int failures = 0;
    QThread* toldOn = nullptr;
    for (const char* status : {"3", "0", "3", "4"})
        ASSERT_TRUE(opener.openWebPage(std::string("http://game.test/") + status, [&] {
            ++failures;
            toldOn = QThread::currentThread();
        }));
    EXPECT_TRUE(opener.Busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.Busy(); }, 5000));
    // Failures are told from the event loop, after the poll that found them.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(toldOn, QCoreApplication::instance()->thread());
    // Collected: not even a zombie answers any more.
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pid.", 0) != 0) continue;
        ++programs;
        EXPECT_EQ(kill(std::stoi(name.substr(4)), 0), -1) << name;
        EXPECT_EQ(errno, ESRCH) << name;
    }
    EXPECT_EQ(programs, 4);
}

// A failure told by a modal box holds back nothing: while the box's own loop
// runs, a later program's failure is told and its program collected. The
// address's last two parts are how long the program runs and its status.
TEST(ProgramWebPageOpener, WithoutAProcessDescriptorAnOpenFailureBoxHoldsBackNoOtherEnd) {
    TempDir dir;
    ProgramWebPageOpener opener(
        writeOpener(dir, "opener",
                    "address=${1%/*}; echo $$ > \"$(dirname \"$0\")/pid.${address##*/}\"\n"
                    "sleep \"${address##*/}\"; exit \"${1##*/}\""),
        noProcessDescriptor);
    bool secondTold = false;
    bool secondToldInsideTheBox = false;
    const auto secondCollected = [&] {
        std::ifstream pidFile(dir / "pid.0.6");
        pid_t pid = 0;
        return pidFile >> pid && kill(pid, 0) == -1 && errno == ESRCH;
    };
    ASSERT_TRUE(opener.openWebPage("http://game.test/0/3", [&] {
        // The box: a loop of its own, until the user closes it.
        secondToldInsideTheBox =
            QTest::qWaitFor([&] { return secondTold && secondCollected(); }, 5000);
    }));
    ASSERT_TRUE(opener.openWebPage("http://game.test/0.6/4", [&] { secondTold = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.Busy(); }, 10000));
    EXPECT_TRUE(secondToldInsideTheBox);
}

// One that cannot be run at all (its interpreter is missing) fails too,
// told afterwards on the window's thread as any other failure.
TEST(ProgramWebPageOpener, TellsOfAProgramThatCannotStart) {
    TempDir dir;
    const std::filesystem::path opener = dir / "opener";
    std::ofstream(opener) << "#!/no/such/shell\nexit 0\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    ProgramWebPageOpener broken(opener.string());
    QThread* toldOn = nullptr;
    ASSERT_TRUE(broken.openWebPage("http://game.test/", [&] { toldOn = QThread::currentThread(); }));
    EXPECT_EQ(toldOn, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toldOn != nullptr; }, 5000));
    EXPECT_EQ(toldOn, QCoreApplication::instance()->thread());
}

// The program belongs to the desktop: it runs on when the opener goes (the
// program ends), and nothing waits for it.
TEST(ProgramWebPageOpener, AProgramStillRunningWhenTheOpenerGoesRunsOn) {
    TempDir dir;
    auto opener = std::make_unique<ProgramWebPageOpener>(
        writeOpener(dir, "opener", "sleep 0.5; touch \"$(dirname \"$0\")/done\""));
    ASSERT_TRUE(opener->openWebPage("http://game.test/", [] { ADD_FAILURE(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "arguments"); }, 5000));
    EXPECT_TRUE(opener->Busy());
    opener.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "done"); }, 5000));
}

TEST(ProgramWebPageOpener, ACallFromAnotherThreadStartsTheProgramOnTheWindowsThread) {
    TempDir dir;
    ProgramWebPageOpener opener(writeOpener(dir, "opener", "exit 4"));
    bool asked = false;
    QThread* toldOn = nullptr;
    std::thread caller([&] {
        asked =
            opener.openWebPage("https://game.test/", [&] { toldOn = QThread::currentThread(); });
    });
    caller.join();
    EXPECT_TRUE(asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toldOn != nullptr; }, 5000));
    EXPECT_EQ(toldOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(fileText(dir / "arguments"), "1|https://game.test/");
}

TEST(ProgramWebPageOpener, WithoutTheProgramOrForAnythingButAWebAddressNothingIsAsked) {
    TempDir dir;
    ProgramWebPageOpener missing((dir / "no-such-opener").string());
    EXPECT_FALSE(missing.openWebPage("http://game.test/", [] { ADD_FAILURE(); }));
    ProgramWebPageOpener opener(writeOpener(dir, "opener", "exit 0"));
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "game.test/game.html"})
        EXPECT_FALSE(opener.openWebPage(url, [] { ADD_FAILURE(); })) << url;
    EXPECT_FALSE(opener.Busy());
    EXPECT_FALSE(std::filesystem::exists(dir / "arguments"));
}

QMessageBox* shownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

TEST(QtMessageBox, AnotherThreadIsNeverHeld) {
    QtMessageBox boxes;
    MessageBoxAnswer ok{}, yesNo{}, okCancel{};
    // The thread finishes without the user-interface thread running at all.
    std::thread worker([&] {
        ok = boxes.show("提示", "自动重登录失败，需要验证码。<b>", MessageBoxButtons::Ok);
        yesNo = boxes.show("提示", "是否继续？", MessageBoxButtons::YesNo);
        okCancel = boxes.show("提示", "是否继续？", MessageBoxButtons::OkCancel);
    });
    worker.join();
    EXPECT_EQ(ok, MessageBoxAnswer::Ok);
    EXPECT_EQ(yesNo, MessageBoxAnswer::No);
    EXPECT_EQ(okCancel, MessageBoxAnswer::Cancel);

    // Only the notice shows, on the user-interface thread, as plain text.
    QTRY_VERIFY(shownBox() != nullptr);
    QMessageBox* box = shownBox();
    EXPECT_EQ(box->text().toStdString(), "自动重登录失败，需要验证码。<b>");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->close();
    QCoreApplication::processEvents();

    // However short its text, a box leaves its title bar room for the
    // caption beside the window's icon and buttons.
    std::thread([&] { boxes.show("温馨提示", "QQ号码太长", MessageBoxButtons::Ok); }).join();
    QTRY_VERIFY(shownBox() != nullptr);
    box = shownBox();
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance("温馨提示") + 150);
    box->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownBox(), nullptr);
}

TEST(QtMessageBox, OnTheUserInterfaceThreadTheBoxIsModalAndAnswersInChinese) {
    using B = QMessageBox;
    const struct {
        MessageBoxButtons buttons;
        std::vector<std::pair<B::StandardButton, const char*>> shown;
        B::Icon icon;
        B::StandardButton clicked;
        MessageBoxAnswer answer;
    } cases[] = {
        {MessageBoxButtons::YesNo,
         {{B::Yes, "是"}, {B::No, "否"}},
         B::Question,
         B::Yes,
         MessageBoxAnswer::Yes},
        {MessageBoxButtons::YesNo,
         {{B::Yes, "是"}, {B::No, "否"}},
         B::Question,
         B::No,
         MessageBoxAnswer::No},
        {MessageBoxButtons::Ok, {{B::Ok, "确定"}}, B::NoIcon, B::Ok, MessageBoxAnswer::Ok},
        {MessageBoxButtons::OkCancel,
         {{B::Ok, "确定"}, {B::Cancel, "取消"}},
         B::NoIcon,
         B::Cancel,
         MessageBoxAnswer::Cancel},
    };
    QtMessageBox boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Looks at the box once it is up and answers it, from within its own
        // event loop.
        QTimer answer;
        std::vector<std::pair<B::StandardButton, std::string>> shown;
        B::Icon icon = B::NoIcon;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QMessageBox* box = shownBox();
            if (!box) return;
            answer.stop();
            for (QAbstractButton* button : box->buttons())
                shown.emplace_back(box->standardButton(button), button->text().toStdString());
            icon = box->icon();
            box->button(c.clicked)->click();
        });
        answer.start(10);
        EXPECT_EQ(boxes.show("温馨提示", "确定注销？", c.buttons), c.answer);
        std::sort(shown.begin(), shown.end());
        std::vector<std::pair<B::StandardButton, std::string>> expected(c.shown.begin(),
                                                                        c.shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(icon, c.icon);
    }
}

}  // namespace
