#include "window/About.h"

#include "platform/fonts/fonts.h"
#include "platform/ui/application.h"
#include "platform/widgets/DialogParts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

TAboutBox* AboutBox = nullptr;

namespace {

QLabel* fixedLabel(QWidget* parent, const char* name, const char* caption, QRect place, const QFont& font,
                   bool wrap)
{
    auto* l = captioned<QLabel>(parent, name, QString::fromLatin1(caption), place);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner)
{
    AboutBox = this;
    setUpForm(*this, "AboutBox", fonts::layoutFont("System", -13), {298, 313});

    const QFont plain = fonts::layoutFont("MS Sans Serif", -11);
    const QFont bold = fonts::layoutFont("MS Sans Serif", -11, true);

    // A raised inner bevel inside a lowered outer one.
    Panel1 = placed<QFrame>(this, "Panel1", {8, 8, 281, 93});
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    auto* inner = new QFrame(Panel1);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    inner->setLineWidth(1);
    inner->setGeometry(1, 1, 279, 91);

    ProgramIcon = placed<QLabel>(Panel1, "ProgramIcon", {8, 8, 32, 32});
    ProgramIcon->setScaledContents(true);
    ProductName = fixedLabel(Panel1, "ProductName", "Product Name", {56, 8, 200, 13}, bold, false);
    Version = fixedLabel(Panel1, "Version", "Version", {56, 28, 217, 13}, plain, false);
    Copyright = fixedLabel(Panel1, "Copyright", "Copyright", {8, 52, 265, 13}, plain, false);
    Comments = fixedLabel(Panel1, "Comments", "Comments", {8, 72, 265, 13}, plain, true);

    struct Row {
        QLabel** caption;
        const char* captionName;
        const char* text;
        QLabel** value;
        const char* valueName;
        int top;
        int width;
    };
    const Row rows[] = {
        {&Label8, "Label8", "User:", &UserName, "UserName", 112, 163},
        {&Label10, "Label10", "Company:", &CompanyName, "CompanyName", 128, 164},
        {&Label1, "Label1", "Windows Version:", &WinVersion, "WinVersion", 152, 161},
        {&Label2, "Label2", "DOS Version:", &DosVersion, "DosVersion", 168, 161},
        {&Label3, "Label3", "Coprocessor:", &Coprocessor, "Coprocessor", 184, 162},
        {&Label4, "Label4", "CPU:", &CPU, "CPU", 200, 162},
        {&Label5, "Label5", "Free Memory:", &FreeMemory, "FreeMemory", 224, 162},
        {&Label6, "Label6", "Free Resources:", &FreeResources, "FreeResources", 240, 163},
        {&Label9, "Label9", "Free Disk Space:", &FreeDisk, "FreeDisk", 256, 163},
    };
    for (const Row& r : rows) {
        *r.caption = fixedLabel(this, r.captionName, r.text, {12, r.top, 112, 13}, bold, true);
        *r.value = fixedLabel(this, r.valueName, "", {128, r.top, r.width, 13}, plain, true);
    }

    Button1 = captioned<QPushButton>(this, "Button1", "OK", {118, 280, 62, 26});
    Button1->setFont(fonts::layoutFont("System", -13, true));
    Button1->setDefault(true);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this) AboutBox = nullptr;
}

void TAboutBox::Button1Click()
{
    accept();
}
