/*
 * Stands in for the user: each modal question becomes a Question record, is logged, and is met
 * with the oldest queued answer. The queueing methods append to answers_, and the overridden
 * dialog methods drain it through next(), which logs and checks that the kind of answer fits. They
 * then check the answer against what the dialog offered and reply by return value and out
 * parameter, as a real dialog would. Answers must be queued before the code that asks is run. A
 * cancelled question leaves the caller's out parameter as it was.
 */
#include "platform/testing/ScriptedSeam.h"

#include "platform/widgets/DosFileDialog.h"
#include "platform/ui/filedialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <ostream>

namespace ui {

namespace {

// Tests the bits in a fixed order, so mbCancel | mbYes reads "Yes|Cancel" however it was put
// together, and a set with none of the four bits reads "none".
std::string buttonNames(Buttons b)
{
    std::string s;
    auto add = [&](Button bit, const char* name) {
        if (!(b & bit)) return;
        if (!s.empty()) s += '|';
        s += name;
    };
    add(mbYes, "Yes");
    add(mbNo, "No");
    add(mbOK, "OK");
    add(mbCancel, "Cancel");
    return s.empty() ? "none" : s;
}

const char* kindName(MsgKind k)
{
    switch (k) {
    case MsgKind::Warning: return "warning";
    case MsgKind::Error: return "error";
    case MsgKind::Information: return "information";
    case MsgKind::Confirmation: return "confirmation";
    }
    return "?";
}

} // namespace

// Reads just the fields that belong to q.what, as the others keep their defaults. The ScriptError
// messages end in this text, e.g. confirmation box "Save?" [Yes|No].
std::string describe(const Question& q)
{
    switch (q.what) {
    case Asked::Message:
        return std::string(kindName(q.kind)) + " box \"" + q.text + "\" [" + buttonNames(q.buttons) + "]";
    case Asked::Input:
        return "input box \"" + q.caption + "\" / \"" + q.prompt + "\" proposing \"" + q.value + "\"";
    case Asked::Open:
        return "open dialog \"" + q.file.title + "\" filter \"" + q.file.filter + "\" name \"" + q.file.fileName
               + "\" in \"" + q.file.initialDir + "\"";
    case Asked::Save:
        return "save dialog \"" + q.file.title + "\" filter \"" + q.file.filter + "\" name \"" + q.file.fileName
               + "\" in \"" + q.file.initialDir + "\"";
    case Asked::Print:
        return "print dialog";
    case Asked::Form:
        return "modal form " + q.formClass + " \"" + q.formTitle + "\"";
    case Asked::Beep:
        return "beep";
    }
    return "?";
}

void PrintTo(const Question& q, std::ostream* os)
{
    *os << describe(q);
}

// previous_ is read in the initializer list, before setSeam() replaces the seam in force; the
// other way round it would point to this object itself.
ScriptedSeam::ScriptedSeam() : previous_(&seam())
{
    setSeam(this);
}

// Nested seams have to go in the reverse order of their making, because each puts back the one it
// found.
ScriptedSeam::~ScriptedSeam()
{
    setSeam(previous_);
}

ScriptedSeam& ScriptedSeam::answer(Button b)
{
    // The braces fill Answer in the order its members are declared: kind, button, text, files,
    // setup, script. A change to that order affects all the queueing methods.
    answers_.push_back({Kind::Button, b, {}, {}, {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::input(std::string text)
{
    answers_.push_back({Kind::Input, mbOK, std::move(text), {}, {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::cancelInput()
{
    // Cancelling has a kind of its own, so it stays distinct from input(""), which confirms the
    // box with an empty text.
    answers_.push_back({Kind::InputCancel, mbCancel, {}, {}, {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::open(std::vector<std::string> dosFiles)
{
    answers_.push_back({Kind::Open, mbOK, {}, std::move(dosFiles), {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::open(std::string dosFile)
{
    // Naming the vector type sends the call to the other overload instead of back into this one.
    return open(std::vector<std::string>{std::move(dosFile)});
}

ScriptedSeam& ScriptedSeam::save(std::string dosFile)
{
    answers_.push_back({Kind::Save, mbOK, {}, {std::move(dosFile)}, {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::cancelFileDialog()
{
    answers_.push_back({Kind::FileCancel, mbCancel, {}, {}, {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::typeIntoFileDialog(std::vector<std::string> texts)
{
    // The texts travel in the files member until typedChoice() turns them into the paths the
    // dialog reports.
    answers_.push_back({Kind::FileTyped, mbOK, {}, std::move(texts), {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::print(PrinterSetup setup)
{
    answers_.push_back({Kind::Print, mbOK, {}, {}, std::move(setup), {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::cancelPrint()
{
    answers_.push_back({Kind::PrintCancel, mbCancel, {}, {}, {}, {}});
    return *this;
}

ScriptedSeam& ScriptedSeam::form(FormScript script)
{
    answers_.push_back({Kind::Form, mbOK, {}, {}, {}, std::move(script)});
    return *this;
}

// Returns copies in the order asked, so the result outlives a later clearLog().
std::vector<Question> ScriptedSeam::questions(Asked what) const
{
    std::vector<Question> out;
    for (const auto& q : log_)
        if (q.what == what) out.push_back(q);
    return out;
}

int ScriptedSeam::beeps() const
{
    int n = 0;
    for (const auto& q : log_) n += q.what == Asked::Beep;
    return n;
}

// Logs the question before anything can throw, so a failed one still shows in log(). The answer is
// taken off the queue before its kind is checked, so one that does not fit is used up as well and
// pending() drops by one.
ScriptedSeam::Answer ScriptedSeam::next(const Question& q, std::initializer_list<Kind> fits)
{
    log_.push_back(q);
    if (answers_.empty()) throw ScriptError("scripted seam: no answer left for the " + describe(q));
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    for (Kind k : fits)
        if (a.kind == k) return a;
    throw ScriptError("scripted seam: the next answer does not fit the " + describe(q));
}

// Drives a real dialog without exec(): show() returns at once and click() runs the OK handling
// before it returns, so visibility tells whether a text was taken. With the texts "X" and "Y", the
// dialog must stay open after "X" and close on "Y".
std::vector<std::string> ScriptedSeam::typedChoice(const Question& q, bool save, const std::vector<std::string>& texts)
{
    // Refused first, because texts.back() below needs at least one element.
    if (texts.empty()) throw ScriptError("scripted seam: nothing to type into the " + describe(q));
    DosFileDialog dlg(q.file, save ? DosFileDialog::Save : DosFileDialog::Open);
    dlg.show();
    for (const auto& text : texts) {
        if (!dlg.isVisible())
            throw ScriptError("scripted seam: the " + describe(q) + " closed before \"" + text + "\" was typed");
        dlg.fileNameEdit->setText(QString::fromStdString(text));
        dlg.okButton->click();
    }
    if (dlg.isVisible()) {
        dlg.reject();
        throw ScriptError("scripted seam: the " + describe(q) + " did not take \"" + texts.back() + "\"");
    }
    return dlg.dosFiles();
}

Button ScriptedSeam::messageBox(MsgKind kind, const std::string& text, Buttons buttons)
{
    Question q;
    q.what = Asked::Message;
    q.kind = kind;
    q.text = text;
    q.buttons = buttons;
    // An answer of mbNo to a box with mbOK | mbCancel fits by kind, yet fails the check of the
    // offered buttons that follows.
    Answer a = next(q, {Kind::Button});
    // Closing the box answers Cancel whatever its buttons; anything else must be offered.
    if (a.button != mbCancel && !(buttons & a.button))
        throw ScriptError("scripted seam: answer " + buttonNames(a.button) + " is not a button of the "
                          + describe(q));
    return a.button;
}

bool ScriptedSeam::inputBox(const std::string& caption, const std::string& prompt, std::string& value)
{
    Question q;
    q.what = Asked::Input;
    q.caption = caption;
    q.prompt = prompt;
    q.value = value;
    Answer a = next(q, {Kind::Input, Kind::InputCancel});
    if (a.kind == Kind::InputCancel) return false;
    // A text of 300 bytes arrives as its first 255; a shorter one is unchanged.
    value = a.text.substr(0, 255);   // what the edit field of the box can hold
    return true;
}

bool ScriptedSeam::openDialog(const FileDialogSettings& s, std::vector<std::string>& files)
{
    Question q;
    q.what = Asked::Open;
    q.file = s;
    Answer a = next(q, {Kind::Open, Kind::FileCancel, Kind::FileTyped});
    if (a.kind == Kind::FileCancel) return false;
    // From here on typed choices pass the same checks as queued paths.
    if (a.kind == Kind::FileTyped) a.files = typedChoice(q, false, a.files);
    if (a.files.empty()) throw ScriptError("scripted seam: no file chosen in the " + describe(q));
    if (a.files.size() > 1 && !(s.options & ofAllowMultiSelect))
        throw ScriptError("scripted seam: several files chosen in the single-choice " + describe(q));
    // Comes after the checks, so a refused answer changes no directory, and before the move below,
    // which empties a.files.
    changeToChosenDirectory(s, a.files.front());
    files = std::move(a.files);
    return true;
}

bool ScriptedSeam::saveDialog(const FileDialogSettings& s, std::string& file)
{
    Question q;
    q.what = Asked::Save;
    q.file = s;
    Answer a = next(q, {Kind::Save, Kind::FileCancel, Kind::FileTyped});
    if (a.kind == Kind::FileCancel) return false;
    if (a.kind == Kind::FileTyped) a.files = typedChoice(q, true, a.files);
    changeToChosenDirectory(s, a.files.front());
    file = a.files.front();
    return true;
}

bool ScriptedSeam::printDialog(const PrintDialogSettings& s, QPrinter& printer)
{
    Question q;
    q.what = Asked::Print;
    q.print = s;
    Answer a = next(q, {Kind::Print, Kind::PrintCancel});
    if (a.kind == Kind::PrintCancel) return false;
    // print() without an argument queues an empty function, and calling that would throw; the
    // dialog then counts as confirmed with the printer left as it is.
    if (a.setup) a.setup(printer);
    return true;
}

int ScriptedSeam::showModal(QDialog& form)
{
    Question q;
    q.what = Asked::Form;
    // Read before show(), so a caption set by a showEvent handler is not the one logged.
    q.formClass = form.metaObject()->className();
    q.formName = form.objectName().toStdString();
    q.formTitle = form.windowTitle().toStdString();
    // This answer is already off the queue when the script runs, so questions the script provokes
    // take the ones queued after it.
    Answer a = next(q, {Kind::Form});

    // As exec() does: modal while shown, so showEvent handlers run before the
    // script; a script that fails leaves no form open behind it.
    struct ModalRun {
        QDialog& form;
        bool wasModal;
        // Runs on a normal return and on a throw alike. The modal attribute is cleared only if the
        // form did not have it before.
        ~ModalRun()
        {
            if (form.isVisible()) form.done(QDialog::Rejected);
            if (!wasModal) form.setAttribute(Qt::WA_ShowModal, false);
        }
    } run{form, form.testAttribute(Qt::WA_ShowModal)};
    form.setAttribute(Qt::WA_ShowModal, true);
    // Drops the result of an earlier showing, so the comparison below sees this run alone.
    form.setResult(0);
    form.show();
    const int result = a.script(form);
    // A script that leaves the form open and returns Accepted closes it with Accepted here. One
    // that clicks a rejecting button and still returns Accepted has result 0 against 1, and raises
    // the error.
    if (form.isVisible()) form.done(result);
    else if (form.result() != result)
        throw ScriptError("scripted seam: the " + describe(q) + " closed with result "
                          + std::to_string(form.result()) + " but its script returned " + std::to_string(result));
    return form.result();
}

// Bypasses next(), since a beep needs no reply and must not use up a queued answer.
void ScriptedSeam::beep()
{
    Question q;
    q.what = Asked::Beep;
    log_.push_back(q);
}

} // namespace ui
