// The about box: its texts and figures from a faked system, and this
// machine's real figures through the Help menu's About... command.
#include "window/Frmmain.h"
#include "platform/dos/dos.h"
#include "platform/sysinfo/sysinfo.h"
#include "platform/testing/ScriptedSeam.h"
#include "window/About.h"
#include "window/Aboutdlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <sys/utsname.h>

namespace {

// Answers the box's queries from plain fields, so a test sets just the figure it is about and the
// rest stay zero or empty.
struct FakeSystem : sysinfo::Source {
    std::uint32_t versionWord = 0;
    std::uint32_t flags = 0;
    std::uint64_t memory = 0;
    int resources = 0;
    std::int64_t disk = 0;
    int diskAsked = 0;
    std::string user, company;

    std::uint32_t version() const override { return versionWord; }
    std::uint32_t processorFlags() const override { return flags; }
    std::uint64_t freeMemory() const override { return memory; }
    int freeResources() const override { return resources; }
    std::int64_t freeDiskSpace(int drive) const override
    {
        // The interface makes this query const, yet the test needs the drive number it was asked
        // for. Casting const away is defined here because the tests declare their FakeSystem
        // objects non-const; writing to a const one would be undefined.
        const_cast<FakeSystem*>(this)->diskAsked = drive;
        return disk;
    }
    std::string userName() const override { return user; }
    std::string companyName() const override { return company; }
};

using Shown = std::map<std::string, std::string>;

// Runs the box and returns what its labels showed, by name, and its caption.
Shown run(const std::function<void()>& open, ui::ScriptedSeam& seam)
{
    Shown shown;
    // Scripted before `open` runs, because the box is answered from inside that call. The labels
    // are copied out as strings while the box still exists. The handler writes into the local
    // `shown`, so it has to run before this function returns.
    seam.form([&](QDialog& d) {
        auto* box = qobject_cast<TAboutBox*>(&d);
        if (!box) throw ui::ScriptError("not the about box");
        for (QLabel* l : box->findChildren<QLabel*>()) shown[l->objectName().toStdString()] = l->text().toStdString();
        shown["caption"] = box->windowTitle().toStdString();
        box->Button1->click();
        return QDialog::Accepted;
    });
    open();
    return shown;
}

// GetVersion's layout: low word the system (major low byte), high word the
// second line (major high byte).
std::uint32_t versions(unsigned winMajor, unsigned winMinor, unsigned dosMajor, unsigned dosMinor)
{
    // versions(3, 10, 6, 22) gives 0x06160A03: 3 in the lowest byte, 10 (0x0A) above it, then the
    // minor 22 (0x16) and the major 6 on top. Each argument must fit in a byte or it spills into
    // its neighbour.
    return winMajor | (winMinor << 8) | (dosMinor << 16) | (dosMajor << 24);
}

TEST(AboutBox, FormatsTheFiguresOfTheSystem)
{
    struct Case {
        const char* what;
        std::function<void(FakeSystem&)> set;
        Shown expect;
    };
    // Sizes are expected in decimal units and rounded down: 1999 bytes show as 1 KB, 999999 bytes
    // as 0 MB. A disk reading of -1 shows as 0 MB too. With several processor bits set the lowest
    // class is expected, 386 for 386 and 486 together. Names of 30 and 40 characters end at 29.
    const Case cases[] = {
        {"3.10 on 6.22", [](FakeSystem& s) { s.versionWord = versions(3, 10, 6, 22); },
         {{"WinVersion", "3.10"}, {"DosVersion", "6.22"}}},
        {"3.0 on 5.0", [](FakeSystem& s) { s.versionWord = versions(3, 0, 5, 0); },
         {{"WinVersion", "3.0"}, {"DosVersion", "5.0"}}},
        {"memory", [](FakeSystem& s) { s.memory = 1999; }, {{"FreeMemory", "1 KB"}}},
        {"little memory", [](FakeSystem& s) { s.memory = 999; }, {{"FreeMemory", "0 KB"}}},
        {"much memory", [](FakeSystem& s) { s.memory = 23340040000ull; }, {{"FreeMemory", "23340040 KB"}}},
        {"disk below a MB", [](FakeSystem& s) { s.disk = 999999; }, {{"FreeDisk", "0 MB"}}},
        {"disk of a MB", [](FakeSystem& s) { s.disk = 1000000; }, {{"FreeDisk", "1 MB"}}},
        {"unreadable disk", [](FakeSystem& s) { s.disk = -1; }, {{"FreeDisk", "0 MB"}}},
        {"resources", [](FakeSystem& s) { s.resources = 87; }, {{"FreeResources", "87%"}}},
        {"386 and 486", [](FakeSystem& s) { s.flags = sysinfo::pfCpu386 | sysinfo::pfCpu486; },
         {{"CPU", "386"}, {"Coprocessor", "Not Present"}}},
        {"486 with a coprocessor", [](FakeSystem& s) { s.flags = sysinfo::pfCpu486 | sysinfo::pfMathCoprocessor; },
         {{"CPU", "486"}, {"Coprocessor", "Present"}}},
        {"every class", [](FakeSystem& s) { s.flags = 0x000E; }, {{"CPU", "286"}}},
        {"no class", [](FakeSystem& s) { s.flags = 0; }, {{"CPU", ""}}},
        {"long names", [](FakeSystem& s) { s.user = std::string(40, 'u'); s.company = std::string(30, 'c'); },
         {{"UserName", std::string(29, 'u')}, {"CompanyName", std::string(29, 'c')}}},
        {"no names", [](FakeSystem& s) { s.user.clear(); s.company.clear(); },
         {{"UserName", ""}, {"CompanyName", ""}}},
    };
    ui::ScriptedSeam seam;
    TAboutBoxDlg dlg;
    dlg.setProductName("Pelbury");
    dlg.setVersion("Version 1.1");
    dlg.setCopyright("(C) us");
    dlg.setComments("A comment");
    for (const Case& c : cases) {
        // A new system for each case keeps figures and `diskAsked` from carrying over. The two
        // names are set before c.set runs, so that the name cases can override them.
        FakeSystem system;
        system.user = "Ann";
        system.company = "Works";
        c.set(system);
        dlg.setSystemInfo(&system);
        const Shown shown = run([&] { dlg.Execute(); }, seam);
        // Only the labels a case names are compared; a label the box lacks makes at() throw
        // instead of adding an empty entry.
        for (const auto& [label, text] : c.expect) EXPECT_EQ(shown.at(label), text) << c.what << ": " << label;
        EXPECT_EQ(system.diskAsked, 3) << "drive C is the one measured";
    }
}

TEST(AboutBox, EveryRunBuildsAFreshBoxWithFreshFigures)
{
    ui::ScriptedSeam seam;
    FakeSystem system;
    TAboutBoxDlg dlg;
    dlg.setSystemInfo(&system);
    dlg.setProductName("Pelbury");
    // A QPointer turns null when its object is destroyed, which lets the test ask about a box
    // after Execute without touching freed memory.
    std::vector<QPointer<TAboutBox>> boxes;
    for (std::uint64_t memory : {5000u, 7000u}) {
        system.memory = memory;
        seam.form([&](QDialog& d) {
            boxes.emplace_back(qobject_cast<TAboutBox*>(&d));
            EXPECT_EQ(AboutBox, boxes.back().data());
            EXPECT_EQ(boxes.back()->FreeMemory->text().toStdString(), std::to_string(memory / 1000) + " KB");
            d.close();   // the system menu's Close
            return QDialog::Rejected;
        });
        dlg.Execute();
        ASSERT_FALSE(boxes.back().isNull()) << "released after the closing message, not at once";
        // Deferred deletes normally wait until control is back in an event loop, and none is
        // running here, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(boxes.back().isNull());
    }
    EXPECT_EQ(AboutBox, nullptr);
}

TEST(AboutBox, AboutShowsTheProductAndThisMachinesFigures)
{
    ui::ScriptedSeam seam;
    TMainForm main;
    // Other processes may change the free space while the box is open, so it is read before and
    // after, and the shown figure has to lie between the two, each rounded down to whole MB.
    const std::int64_t diskBefore = dos::diskFree(3);
    const Shown shown = run([&] { main.About1->trigger(); }, seam);
    const std::int64_t diskAfter = dos::diskFree(3);

    EXPECT_EQ(shown.at("caption"), "About Pelbury");
    EXPECT_EQ(shown.at("ProductName"), "Pelbury");
    EXPECT_EQ(shown.at("Version"), "Version 1.1");
    EXPECT_EQ(shown.at("Copyright"), "Copyright (C) The Pelbury developers");
    EXPECT_EQ(shown.at("Comments"), "Backs up the source files of a Delphi project.");

    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    unsigned major = 0, minor = 0;
    sysinfo::parseVersion(u.release, major, minor);
    EXPECT_EQ(shown.at("WinVersion"), std::to_string(major) + "." + std::to_string(minor));
    // The major part must start with a nonzero digit, so "0.50" fails; the minor part may be 0.
    EXPECT_TRUE(std::regex_match(shown.at("DosVersion"), std::regex("[1-9][0-9]*\\.[0-9]+"))) << shown.at("DosVersion");
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_EQ(shown.at("CPU"), "486");
    EXPECT_EQ(shown.at("Coprocessor"), "Present");
#endif
    EXPECT_TRUE(std::regex_match(shown.at("FreeMemory"), std::regex("[1-9][0-9]* KB"))) << shown.at("FreeMemory");
    const int resources = std::stoi(shown.at("FreeResources"));
    EXPECT_TRUE(resources > 0 && resources <= 100) << shown.at("FreeResources");
    // The conversion stops at the blank before the unit, so the unit needs its own check further
    // down.
    const std::int64_t shownDisk = std::stoll(shown.at("FreeDisk"));
    EXPECT_TRUE(shownDisk >= std::min(diskBefore, diskAfter) / 1000000
                && shownDisk <= std::max(diskBefore, diskAfter) / 1000000)
        << shown.at("FreeDisk");
    EXPECT_EQ(shown.at("FreeDisk").substr(shown.at("FreeDisk").size() - 3), " MB");
    EXPECT_FALSE(shown.at("UserName").empty());
    // The same limit of 29 characters as for the faked names; comparing with the whole host name
    // would fail for a longer one.
    EXPECT_EQ(shown.at("UserName"), sysinfo::host().userName().substr(0, 29));
    EXPECT_EQ(shown.at("Label1"), "Windows Version:");
    EXPECT_EQ(shown.at("Label9"), "Free Disk Space:");
}

} // namespace
