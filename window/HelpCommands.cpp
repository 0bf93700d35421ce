#include "window/HelpCommands.h"

#include "window/Globals.h"

void HelpCommand(unsigned command, unsigned long data)
{
    if (ApplicationHelpFile.empty()) return;
    help::winHelp(ApplicationHelpFile, command, data);
}

void ShowHelpTopic(HelpTopic topic)
{
    HelpCommand(help::HelpContext, topic);
}
