#include "window/Aboutdlg.h"

#include "window/ToolbarPictures.h"
#include "platform/sysinfo/sysinfo.h"
#include "platform/ui/qtext.h"
#include "platform/ui/seam.h"
#include "window/About.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

namespace {

constexpr int kDriveC = 3;

using ui::qs;

std::string versionText(unsigned major, unsigned minor)
{
    return std::to_string(major) + "." + std::to_string(minor);
}

void note(QLabel* value, sysinfo::Figure f)
{
    value->setToolTip(QString::fromLatin1(sysinfo::hostNote(f)));
}

} // namespace

TAboutBoxDlg::TAboutBoxDlg(QObject* owner) : QObject(owner) {}

void TAboutBoxDlg::Execute()
{
    const sysinfo::Source& info = source_ ? *source_ : sysinfo::host();
    auto* box = new TAboutBox();
    // Released once the message that closed it has been handled.
    struct Release {
        TAboutBox* box;
        ~Release() { box->deleteLater(); }
    } release{box};

    box->ProductName->setText(qs(productName_));
    box->Version->setText(qs(version_));
    box->Copyright->setText(qs(copyright_));
    box->Comments->setText(qs(comments_));
    box->setWindowTitle(qs("About " + productName_.str()));

    const std::uint32_t v = info.version();
    winVersion_ = std::uint16_t(v & 0xFFFF);
    dosVersion_ = std::uint16_t(v >> 16);
    box->WinVersion->setText(qs(versionText(winVersion_ & 0xFF, winVersion_ >> 8)));
    box->DosVersion->setText(qs(versionText(dosVersion_ >> 8, dosVersion_ & 0xFF)));

    winFlags_ = info.processorFlags();
    box->Coprocessor->setText(winFlags_ & sysinfo::pfMathCoprocessor ? "Present" : "Not Present");
    // The lowest class whose bit is set wins.
    if (winFlags_ & sysinfo::pfCpu486) box->CPU->setText("486");
    if (winFlags_ & sysinfo::pfCpu386) box->CPU->setText("386");
    if (winFlags_ & sysinfo::pfCpu286) box->CPU->setText("286");

    box->FreeMemory->setText(qs(std::to_string(info.freeMemory() / 1000) + " KB"));
    box->FreeResources->setText(qs(std::to_string(info.freeResources()) + "%"));
    const std::int64_t disk = info.freeDiskSpace(kDriveC);
    box->FreeDisk->setText(qs(std::to_string(disk > 0 ? disk / 1000000 : 0) + " MB"));

    buffer_ = info.userName();
    if (!buffer_.empty()) box->UserName->setText(qs(buffer_));
    buffer_ = info.companyName();
    if (!buffer_.empty()) box->CompanyName->setText(qs(buffer_));

    if (!source_) {
        // Each figure says what on this machine stands in for it.
        note(box->WinVersion, sysinfo::Figure::OsVersion);
        note(box->DosVersion, sysinfo::Figure::LibraryVersion);
        note(box->Coprocessor, sysinfo::Figure::Coprocessor);
        note(box->CPU, sysinfo::Figure::Processor);
        note(box->FreeMemory, sysinfo::Figure::FreeMemory);
        note(box->FreeResources, sysinfo::Figure::FreeResources);
        note(box->FreeDisk, sysinfo::Figure::FreeDisk);
        note(box->UserName, sysinfo::Figure::User);
        note(box->CompanyName, sysinfo::Figure::Company);
    }

    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = programIcon();
    box->ProgramIcon->setPixmap(icon.pixmap(32, 32));

    ui::seam().showModal(*box);
}
