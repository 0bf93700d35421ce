// A modal seam for tests: answers every question from a queue and logs it.
//
//   ui::ScriptedSeam seam;                 // installed until it goes out of scope
//   seam.answer(ui::mbYes).save("C:\\SETS\\A.DBB");
//   seam.form([](QDialog& dlg) { ...operate controls...; return QDialog::Accepted; });
//   ...run the code under test...
//   EXPECT_EQ(seam.log()[0].text, "...");
//
// A question that finds no answer, or an answer of another kind, raises
// ui::ScriptError (which the standard error box lets through), so a test never
// hangs on a dialog nobody answers.
#pragma once

#include "platform/ui/seam.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ui {

enum class Asked { Message, Input, Open, Save, Print, Form, Beep };

// One logged question with what it showed.
struct Question {
    Asked what = Asked::Message;
    // Message box.
    MsgKind kind = MsgKind::Information;
    std::string text;
    Buttons buttons = 0;
    // Input box; `value` is the proposed text.
    std::string caption, prompt, value;
    // Open and save dialogs.
    FileDialogSettings file;
    // Print dialog.
    PrintDialogSettings print;
    // Modal form: class name, object name, caption.
    std::string formClass, formName, formTitle;
};

std::string describe(const Question& q);
void PrintTo(const Question& q, std::ostream* os);   // readable gtest output

class ScriptedSeam : public ModalSeam {
public:
    // Operates the live, shown form and returns its result (QDialog::Accepted,
    // ...). A form still open afterwards is closed with that result; a form the
    // script closed (by its buttons) must have closed with the same result.
    using FormScript = std::function<int(QDialog&)>;
    // Sets up the printer the print dialog confirmed (e.g. a PDF file).
    using PrinterSetup = std::function<void(QPrinter&)>;

    ScriptedSeam();            // installs itself as the seam
    ~ScriptedSeam() override;  // puts back the seam that was in force
    ScriptedSeam(const ScriptedSeam&) = delete;
    ScriptedSeam& operator=(const ScriptedSeam&) = delete;

    // Queue answers, in the order the questions will come.
    ScriptedSeam& answer(Button b);                        // next message box; mbCancel = closed
    ScriptedSeam& input(std::string text);                 // next input box, OK with text
    ScriptedSeam& cancelInput();
    ScriptedSeam& open(std::vector<std::string> dosFiles); // next open dialog confirmed
    ScriptedSeam& open(std::string dosFile);
    ScriptedSeam& save(std::string dosFile);               // next save dialog confirmed
    ScriptedSeam& cancelFileDialog();                      // next open or save dialog
    // The next open or save dialog is the real one: each text is typed into
    // its file name field and OK pressed, and the last must confirm it.
    ScriptedSeam& typeIntoFileDialog(std::vector<std::string> texts);
    ScriptedSeam& print(PrinterSetup setup = {});          // next print dialog confirmed
    ScriptedSeam& cancelPrint();
    ScriptedSeam& form(FormScript script);                 // next modal form

    const std::vector<Question>& log() const { return log_; }
    std::vector<Question> questions(Asked what) const;
    int beeps() const;
    std::size_t pending() const { return answers_.size(); }
    void clearLog() { log_.clear(); }

    Button messageBox(MsgKind kind, const std::string& text, Buttons buttons) override;
    bool inputBox(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool openDialog(const FileDialogSettings& s, std::vector<std::string>& files) override;
    bool saveDialog(const FileDialogSettings& s, std::string& file) override;
    bool printDialog(const PrintDialogSettings& s, QPrinter& printer) override;
    int showModal(QDialog& form) override;
    void beep() override;

private:
    enum class Kind { Button, Input, InputCancel, Open, Save, FileCancel, FileTyped, Print, PrintCancel, Form };
    struct Answer {
        Kind kind;
        Button button = mbCancel;
        std::string text;
        std::vector<std::string> files;
        PrinterSetup setup;
        FormScript script;
    };
    Answer next(const Question& q, std::initializer_list<Kind> fits);
    std::vector<std::string> typedChoice(const Question& q, bool save, const std::vector<std::string>& texts);

    ModalSeam* previous_;
    std::deque<Answer> answers_;
    std::vector<Question> log_;
};

} // namespace ui
