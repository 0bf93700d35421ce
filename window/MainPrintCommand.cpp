// The Print command: the backup list as a report on the printer the user
// picks in the print dialog.
#include "window/Frmmain.h"

#include "core/project/BackupSet.h"
#include "window/Frmpstat.h"
#include "window/Globals.h"
#include "window/Report.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

void TMainForm::mnuPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // One copy, pages 1 to 1. Printing to a file is offered only on a host
    // without any printer, where it is the one way to get the report.
    ui::PrintDialogSettings PrintDialog;
    PrintDialog.printToFile = QPrinterInfo::availablePrinterNames().isEmpty();
    if (!ui::seam().printDialog(PrintDialog, printer)) return;
    // The report prints once and whole, whatever copies or pages were entered.
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    printer.setDocName(QStringLiteral("Backup Report"));

    std::unique_ptr<TfrmPStatus> frmPStatus = std::make_unique<TfrmPStatus>(this);
    frmPStatus->showPainted();
    // Also when the printer fails: the window goes and the cursor comes back
    // before the error is shown.
    struct Cleanup {
        std::unique_ptr<TfrmPStatus>& form;
        ~Cleanup()
        {
            form->close();
            form.reset();
            SetScreenCursor(ui::Cursor::Default);
        }
    } cleanup{frmPStatus};
    SetScreenCursor(ui::Cursor::HourGlass);

    const ReportData data{
        DateTimeToStr(QDateTime::currentDateTime()),
        BackupSetName.str(),
        labProject->text().toStdString(),
        labModified->text().toStdString(),
        lstFiles->model().list().items(),
        labTotBytes->text().toStdString(),
        labTotFiles->text().toStdString(),
    };
    PrintReport(data, printer);
}
