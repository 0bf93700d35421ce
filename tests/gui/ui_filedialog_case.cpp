// A name typed into the file dialog in another letter case than the host file
// still finds it, as DOS names do.
#include "platform/ui/QtSeam.h"
#include "support/mapped_drive.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(DosFileDialogTyping, ANameTypedInAnotherCaseFindsTheFile)
{
    MappedDrive drive;
    drive.write("proj/ledger.dpr", "program Ledger;");
    struct Case { const char* typed; ui::DosFileDialog::Mode mode; };
    for (const Case c : {Case{"LEDGER.DPR", ui::DosFileDialog::Open}, Case{"Ledger.Dpr", ui::DosFileDialog::Save},
                         Case{"ledger.dpr", ui::DosFileDialog::Open}}) {
        ui::FileDialogSettings s;
        s.title = "Open Project";
        s.filter = "Delphi Project (*.dpr)|*.dpr";
        s.initialDir = "C:\\PROJ";
        s.options = ui::ofPathMustExist | (c.mode == ui::DosFileDialog::Open ? ui::ofFileMustExist : 0);
        ui::DosFileDialog dialog(s, c.mode);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Typing leaves the focus in the name field, where Qt will not correct it.
        ASSERT_TRUE(edit->hasFocus());
        edit->setText(c.typed);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        ASSERT_EQ(dialog.dosFiles().size(), 1u) << c.typed;
        EXPECT_EQ(dialog.dosFiles()[0], "C:\\proj\\ledger.dpr") << c.typed;
    }
}
