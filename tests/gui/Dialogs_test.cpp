/*
 * Exercises the message dialog, the fade and usage-counter helpers, and the user settings dialog
 * TMeCust over a SharedState. Modal message boxes are answered through OnNextModal, whose handler
 * runs on the next TMeMsag shown, so each test arms it before the click that opens one. The
 * settings tests check several behaviours. Save trims the function fields and keeps the database
 * address in its own file. Save applies nothing when that address or the settings file cannot be
 * written. Leave drops every edit. FaultyFolder builds a working folder whose settings file cannot
 * be written, and Snapshot records the folder so a failed save can be shown to leave it unchanged.
 */
#include "GuiFixture.h"
#include "app/gui/AboutBox.h"
#include "app/gui/MeCust.h"
#include "core/Launcher.h"
#include "core/SettingsFile.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::App;
using oruk::test::OnNextModal;

TEST(MessageDialogTest, TypeGivesCaptionPictureAndButtons) {
    App();
    // One row per message type. Types 1 to 3 ask a yes/no question and 4 to 6 only inform. Both
    // halves go through the same three captions and pictures.
    struct Case {
        int type;
        const char* caption;
        int picture; // 1 question, 2 caution, 3 important
        bool asks;
    };
    const Case cases[] = {{1, "詢問資訊", 1, true},  {2, "注意", 2, true},  {3, "重要資訊", 3, true},
                          {4, "詢問資訊", 1, false}, {5, "注意", 2, false}, {6, "重要資訊", 3, false}};
    for (const auto& c : cases) {
        TMeMsag dlg(static_cast<MsgType>(c.type), QStringLiteral("第一行\n第二行"));
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.caption)) << c.type;
        // Exactly one of the three pictures is visible, the one the type selects.
        QLabel* pictures[] = {dlg.Image1, dlg.Image2, dlg.Image3};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pictures[i]->isVisible(), i + 1 == c.picture) << c.type << " picture " << i + 1;
        EXPECT_EQ(dlg.Button1->isVisible(), c.asks) << c.type;
        EXPECT_EQ(dlg.Button2->isVisible(), c.asks) << c.type;
        EXPECT_EQ(dlg.Button3->isVisible(), !c.asks) << c.type;
        EXPECT_EQ(dlg.Button1->text(), QStringLiteral("是"));
        EXPECT_EQ(dlg.Button2->text(), QStringLiteral("否"));
        EXPECT_EQ(dlg.Button3->text(), QStringLiteral("確  定"));
        // The default button of each kind should hold focus. Focus exists only while the dialog is
        // the active window, so an inactive dialog passes.
        EXPECT_TRUE((c.asks ? dlg.Button1 : dlg.Button3)->hasFocus() || !dlg.isActiveWindow()) << c.type;
        EXPECT_EQ(dlg.Memo1->toPlainText(), QStringLiteral("第一行\n第二行"));
        EXPECT_TRUE(dlg.Memo1->isReadOnly());
        dlg.hide();
    }
}

TEST(MessageDialogTest, ButtonsSetTheResult) {
    App();
    // An empty button name closes the dialog with reject, as Escape or the system menu would, and
    // ShowMsg reports that as false.
    struct Case {
        int type;
        const char* button; // object name, or "" to close by the system menu / Escape
        bool result;
    };
    const Case cases[] = {{2, "Button1", true}, {2, "Button2", false}, {6, "Button3", true}, {1, "", false}};
    for (const auto& c : cases) {
        const std::string name = c.button;
        // Armed before ShowMsg opens the modal dialog. It finds the named button by object name
        // and clicks it, or rejects the dialog.
        auto seen = OnNextModal<TMeMsag>([name](TMeMsag* d) {
            if (name.empty())
                d->reject();
            else
                d->findChild<QPushButton*>(QString::fromStdString(name))->click();
        });
        EXPECT_EQ(ShowMsg(nullptr, static_cast<MsgType>(c.type), QStringLiteral("?")), c.result)
            << c.type << " " << name;
        // The handler really ran, so the result came from the chosen way out.
        EXPECT_TRUE(*seen);
    }
}

TEST(FadeTest, AlphaFallsFromFullToNothing) {
    struct Case {
        qint64 elapsed;
        int duration;
        int alpha;
    };
    // round((start + duration - now) / duration * 255)
    const Case cases[] = {{0, 300, 255}, {150, 300, 128}, {100, 300, 170}, {299, 300, 1},
                          {300, 300, 0}, {900, 300, 0},   {250, 500, 128}, {100, 400, 191}};
    // Half the duration left gives 0.5, so 150/300 and 250/500 both round 127.5 up to 128. At or
    // past the end the alpha stays 0 rather than going negative.
    for (const auto& c : cases)
        EXPECT_EQ(qRound(FadeOpacity(c.elapsed, c.duration) * 255), c.alpha)
            << c.elapsed << "/" << c.duration;
}

TEST(AboutBoxTest, CounterShowsTheLocalesThousandsSeparator) {
    struct Case {
        long long count;
        QLocale locale;
        const char* text;
    };
    // The count uses the locale's group separator: a comma, or a dot for German. It is
    // right-aligned to nine characters between "[ " and " ]", so 258 gets six leading blanks.
    const Case cases[] = {
        {1234567, QLocale(QLocale::English, QLocale::UnitedStates), "[ 1,234,567 ]"},
        {1234567, QLocale(QLocale::German, QLocale::Germany), "[ 1.234.567 ]"},
        {1234567, QLocale::c(), "[ 1,234,567 ]"},
        {258, QLocale(QLocale::English, QLocale::UnitedStates), "[      258 ]"},
        {12345, QLocale(QLocale::Chinese, QLocale::Taiwan), "[   12,345 ]"},
        {0, QLocale::c(), "[        0 ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUsageCounter(c.count, c.locale), QString::fromUtf8(c.text)) << c.count;
}

class UserSettingsTest : public oruk::test::WorkDirTest {};

TEST_F(UserSettingsTest, ShowsTheSettingsAndSavesTrimmedFunctions) {
    SharedState state;
    state.settings.UserFuncVisible = "101000";
    state.settings.UserFuncProgram[2] = "vlc";
    TMeCust dlg(state);
    dlg.PageControl1->setCurrentIndex(1);
    dlg.show();
    // The dialog returns to its first tab on show, even though the second was selected before.
    EXPECT_EQ(dlg.PageControl1->currentIndex(), 0); // the first page whenever shown
    EXPECT_EQ(dlg.Edit[1]->text(), QStringLiteral("ORUK經絡能量分析系統"));
    EXPECT_EQ(dlg.Edit[4]->text(), QStringLiteral("ORUK 經絡能量分析報表"));
    EXPECT_EQ(dlg.Edit[2]->text(), QStringLiteral("素凡事業有限公司"));
    EXPECT_EQ(dlg.Edit[3]->text(), QStringLiteral("自然醫學研究中心"));
    // Each checkbox follows one character of UserFuncVisible, so 101000 ticks boxes 1 and 3.
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(dlg.CheckBox[k]->isChecked(), k == 1 || k == 3) << k;
    // Edit[12] is row 2's program field, so it shows vlc from the settings.
    EXPECT_EQ(dlg.Edit[12]->text(), QStringLiteral("vlc"));
    EXPECT_EQ(dlg.Edit[12]->toolTip(), QStringLiteral("vlc")); // hint = text
    EXPECT_EQ(dlg.Edit[5]->text(), QStringLiteral("連結素凡全球資訊網"));

    // The new values carry surrounding blanks. As the saved fields show, Edit[18] holds row 2's
    // parameters and Edit[6] its hint.
    dlg.Edit[12]->setText(QStringLiteral("  /opt/player/bin/play  "));
    EXPECT_EQ(dlg.Edit[12]->toolTip(), QStringLiteral("  /opt/player/bin/play  ")); // typing updates the hint
    dlg.Edit[18]->setText(QStringLiteral(" song.mp3 "));
    dlg.Edit[6]->setText(QStringLiteral(" 播放 "));
    dlg.Edit[1]->setText(QStringLiteral("  診所  "));
    dlg.CheckBox[1]->setChecked(false);
    // With box 1 cleared and box 6 ticked, the visible string becomes 001001.
    dlg.CheckBox[6]->setChecked(true);
    bool saved = false;
    QObject::connect(&dlg, &TMeCust::saved, [&] { saved = true; });
    // Save writes into the shared settings, emits saved and closes the dialog. The function fields
    // are stored trimmed while the title keeps its blanks.
    dlg.SaveButton->click();
    EXPECT_TRUE(saved);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(state.settings.UserFuncVisible, "001001");
    EXPECT_EQ(state.settings.UserFuncProgram[2], "/opt/player/bin/play");
    EXPECT_EQ(state.settings.UserFuncParams[2], "song.mp3");
    EXPECT_EQ(state.settings.UserFuncHint[2], "播放");
    EXPECT_EQ(state.settings.SystemTitle, "  診所  "); // titles keep their blanks
}

TEST_F(UserSettingsTest, LeaveDiscardsAndTestLaunchesTheTrimmedRow) {
    SharedState state;
    TMeCust dlg(state);
    std::vector<std::pair<std::string, std::string>> launched;
    // The launcher is swapped for one that records the program and argument and reports a started
    // document, so nothing really runs.
    dlg.SetLauncher([&](const std::string& p, const std::string& a) {
        launched.emplace_back(p, a);
        return LaunchOutcome{LaunchKind::Document, a, p, a, true, LaunchProblem::None};
    });
    dlg.show();
    // Row 1 gets a blank program and a parameter padded with blanks. Its test button passes both
    // trimmed: an empty program and the bare address.
    dlg.Edit[11]->setText(QStringLiteral("   "));
    dlg.Edit[17]->setText(QStringLiteral("  https://example.org/  "));
    dlg.SpeedButton[7]->click(); // test button of row 1
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::pair<std::string, std::string>{"", "https://example.org/"}));
    // A test that starts nothing says why.
    dlg.SetLauncher([](const std::string& p, const std::string& a) {
        return LaunchOutcome{LaunchKind::NotStarted, "", p, a, false, LaunchProblem::NotFound};
    });
    dlg.Edit[12]->setText(QStringLiteral("/opt/gone"));
    QString told;
    auto seen = OnNextModal<TMeMsag>([&told](TMeMsag* m) {
        told = m->Memo1->toPlainText();
        // Button3, 確  定, is a notice's only button.
        m->Button3->click();
    });
    dlg.SpeedButton[8]->click(); // test button of row 2
    EXPECT_TRUE(*seen);
    EXPECT_EQ(told, QStringLiteral("找不到程式「/opt/gone」，沒有啟動任何程式。"
                                   "請在「用戶資料設定」的「外掛功能」頁檢查執行功能程式。"));
    dlg.Edit[1]->setText(QStringLiteral("changed"));
    // Leave discards everything typed here. The title and row 1's parameters stay at their
    // defaults in the shared settings.
    dlg.LeaveButton->click();
    EXPECT_EQ(state.settings.SystemTitle, "ORUK經絡能量分析系統");
    EXPECT_EQ(state.settings.UserFuncParams[1], Settings().UserFuncParams[1]);
}

TEST_F(UserSettingsTest, TheMainDatabaseSettingIsCheckedAndKeptInItsOwnFile) {
    SharedState state;
    state.WorkDir = dir;
    // The database address is kept in oruk-database.conf in the working folder, apart from the
    // other settings.
    const auto file = dir / "oruk-database.conf";
    {
        TMeCust dlg(state);
        dlg.show();
        EXPECT_EQ(dlg.DatabaseEdit->text(), QString()); // no file: the local database
        // A password in the address is refused in words; the dialog stays with what was typed.
        dlg.DatabaseEdit->setText(QStringLiteral("postgresql://clinic:secret@db/oruk"));
        dlg.Edit[1]->setText(QStringLiteral("診所"));
        bool saved = false;
        QObject::connect(&dlg, &TMeCust::saved, [&] { saved = true; });
        QString shown;
        auto seen = OnNextModal<TMeMsag>([&](TMeMsag* m) {
            shown = m->Memo1->toPlainText();
            m->accept();
        });
        dlg.SaveButton->click();
        EXPECT_TRUE(*seen);
        EXPECT_TRUE(shown.contains(QStringLiteral("主資料庫的設定沒有儲存"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("~/.pgpass"))) << shown.toStdString();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.DatabaseEdit->text(), QStringLiteral("postgresql://clinic:secret@db/oruk"));
        // The refusal stops the whole save. The title typed into Edit[1] is not applied either,
        // and no address file appears.
        EXPECT_EQ(state.settings.SystemTitle, "ORUK經絡能量分析系統");
        EXPECT_FALSE(std::filesystem::exists(file));

        // A valid address with blanks around it is saved trimmed and the dialog emits saved.
        dlg.DatabaseEdit->setText(QStringLiteral(" postgresql://clinic@db.example:5433/oruk "));
        dlg.SaveButton->click();
        EXPECT_TRUE(saved);
    }
    // The first line of the file is exactly the trimmed address.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "postgresql://clinic@db.example:5433/oruk");
    TMeCust again(state);
    again.show();
    EXPECT_EQ(again.DatabaseEdit->text(), QStringLiteral("postgresql://clinic@db.example:5433/oruk"));
    again.DatabaseEdit->clear(); // back to the local database
    again.SaveButton->click();
    // Saving an empty field removes the file instead of writing an empty one.
    EXPECT_FALSE(std::filesystem::exists(file));
}

namespace {

namespace fs = std::filesystem;

enum class Fault { ReadOnlyFolder, FullFolder, SettingsPathIsAFolder };

// A working folder whose settings file cannot be written, made the way it happens in practice:
// a read-only folder (a read-only mount when running as root, whom permissions do not stop), a
// small file system that is full, or a folder where the file should be. `ready` is false when
// this machine cannot make the fault (no right to mount).
class FaultyFolder {
public:
    // Each fault is built so that writing the settings file fails. ready is set only once the
    // fault is actually in place, so a case that cannot be made is skipped instead of passing.
    FaultyFolder(const fs::path& dir, Fault fault) : dir_(dir) {
        const fs::path settings = dir / kSettingsFileName;
        switch (fault) {
        case Fault::ReadOnlyFolder:
            WriteSettingsFile(settings, Settings{});
            // Root ignores permission bits, so the folder is bind-mounted onto itself and
            // remounted read-only. Other users get chmod 0555 instead.
            if (::geteuid() == 0) {
                mounted_ = ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
                // If the bind succeeds but the read-only remount fails, mounted_ is still true and
                // the destructor detaches the mount, while ready stays false.
                if (!mounted_ ||
                    ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                    return;
            } else {
                chmodded_ = ::chmod(dir.c_str(), 0555) == 0;
            }
            // ready holds only when creating a probe file fails, proving the folder really refuses
            // writes.
            ready = !std::ofstream(dir / "probe");
            break;
        case Fault::FullFolder: {
            // A 64 KiB tmpfs is mounted over the folder. Without the right to mount, ready stays
            // false.
            mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
            if (!mounted_)
                return;
            // The settings file is written while there is room. Then 4096-byte blocks fill the
            // file system until a write or flush fails.
            WriteSettingsFile(settings, Settings{});
            std::ofstream filler(dir / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size()) && filler.flush()) {
            }
            ready = true;
            break;
        }
        case Fault::SettingsPathIsAFolder:
            // A directory at the settings file's path makes opening it as a file fail.
            fs::create_directories(settings);
            ready = true;
            break;
        }
    }
    // The fault is undone: permissions go back to 0755, and the mount is detached lazily
    // (MNT_DETACH), which succeeds even while it is busy.
    ~FaultyFolder() {
        if (chmodded_)
            ::chmod(dir_.c_str(), 0755);
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool ready = false;

private:
    fs::path dir_;
    bool mounted_ = false;
    bool chmodded_ = false;
};

// Every entry of a folder with its content ("<folder>" for folders).
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    // Only the top level is read, and a folder's own contents are not compared.
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string content = "<folder>";
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            content = ss.str();
        }
        entries[e.path().filename().string()] = content;
    }
    return entries;
}

} // namespace

TEST_F(UserSettingsTest, ASettingsFileThatCannotBeWrittenIsToldAndNothingChanges) {
    const struct {
        Fault fault;
        const char* name;
    } cases[] = {{Fault::ReadOnlyFolder, "read-only folder"},
                 {Fault::FullFolder, "full folder"},
                 {Fault::SettingsPathIsAFolder, "settings path is a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty working folder, so one fault cannot carry into the next.
        fs::remove_all(dir);
        fs::create_directories(dir);
        FaultyFolder folder(dir, c.fault);
        if (!folder.ready) {
            std::cout << "[ not made ] " << c.name << ": this machine cannot make that fault\n";
            continue;
        }
        // Any new, removed or altered entry after the failed save would make the later snapshot
        // differ.
        const auto before = Snapshot(dir);
        SharedState state;
        state.WorkDir = dir;
        TMeCust dlg(state);
        dlg.show();
        dlg.Edit[1]->setText(QStringLiteral("新診所"));
        dlg.Edit[11]->setText(QStringLiteral("/opt/tool"));
        bool saved = false;
        QObject::connect(&dlg, &TMeCust::saved, [&] { saved = true; });
        QString shown;
        auto seen = OnNextModal<TMeMsag>([&](TMeMsag* m) {
            shown = m->Memo1->toPlainText();
            m->accept();
        });
        dlg.SaveButton->click();
        EXPECT_TRUE(*seen);
        // The notice names the full path of the settings file that could not be written.
        EXPECT_EQ(shown, QStringLiteral("設定檔 %1 無法寫入，請檢查工作目錄的存取權限與磁碟空間。")
                             .arg(QString::fromStdString((dir / "MeDefTw6c.ini").string())));
        // The dialog stays with what was typed; the values in force and the folder are as before.
        EXPECT_FALSE(saved);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Edit[1]->text(), QStringLiteral("新診所"));
        EXPECT_EQ(dlg.Edit[11]->text(), QStringLiteral("/opt/tool"));
        EXPECT_EQ(state.settings.SystemTitle, "ORUK經絡能量分析系統");
        EXPECT_EQ(state.settings.UserFuncProgram[1], "");
        EXPECT_EQ(Snapshot(dir), before);
        // The dialog is closed here. Since dlg is destroyed before folder at the end of the pass,
        // it is gone before the fault is undone.
        dlg.reject();
    }
}

// Controls are found by object name. SpeedButton 1 to 6 set a row's program, 7 to 12 test it, and
// 13 to 18 set its parameters. Edit1 to Edit22 are the line edits.
TEST(UserSettingsDialogTest, ControlsCarryTheirNamesAndHints) {
    App();
    SharedState state;
    TMeCust dlg(state);
    for (int k = 1; k <= 6; ++k) {
        auto* check = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k));
        ASSERT_TRUE(check);
        EXPECT_EQ(check->text(), QStringLiteral("程式 %1").arg(k));
        EXPECT_EQ(dlg.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(k))->toolTip(),
                  QStringLiteral("設定執行程式或功能"));
        EXPECT_EQ(dlg.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(12 + k))->toolTip(),
                  QStringLiteral("設定參數或外部檔案"));
        EXPECT_EQ(dlg.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(6 + k))->toolTip(),
                  QStringLiteral("連結功能測試"));
    }
    for (int n = 1; n <= 22; ++n)
        EXPECT_TRUE(dlg.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n))) << n;
    EXPECT_EQ(dlg.PageControl1->tabText(0), QStringLiteral("用戶資料"));
    EXPECT_EQ(dlg.PageControl1->tabText(1), QStringLiteral("外掛功能"));
    EXPECT_EQ(dlg.SaveButton->text(), QStringLiteral("儲存資料  "));
    EXPECT_EQ(dlg.LeaveButton->text(), QStringLiteral("   離  開   "));
}
