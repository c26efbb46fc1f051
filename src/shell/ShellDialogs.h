#pragma once

#include <QString>

namespace velmo {

// What the shell asks of whoever runs it: the failure alert, the confirmation before erasing the history,
// the answer of an update check, the explanation of missing key access and the program's end. The program
// answers with message boxes and the event loop; tests answer with records. GUI thread.
class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;
    // Shows the failure alert, whose only button quits; the shell asks quit() with a failure after it.
    virtual void alert(const QString& title, const QString& informative) = 0;
    // Asks before erasing the history; true to erase.
    virtual bool confirmErase() = 0;
    // Shows the answer of an update check that found no updater: a title, a line and one "OK".
    virtual void inform(const QString& title, const QString& informative) = 0;
    // Explains what key access lacks, each time the settings' notices are asked for details.
    virtual void explainKeyAccess() = 0;
    // Ends the program with its exit code.
    virtual void quit(int code) = 0;
};

} // namespace velmo
