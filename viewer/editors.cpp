// The picture editor chosen at start-up, from which editor program is installed.
#include "viewer/Form1.h"

#include "dialog/Form2.h"
#include "platform/services.h"

namespace ql {

// The first reach into the dialog creates it, and its own detection runs before the two
// options are set here; a failing test ends the routine.
void Form1::rpaint()
{
    endOnError([&] {
        const bool paint = !sys.dir(QStringLiteral("C:\\Windows\\PBRUSH.EXE")).isEmpty();
        dialog().imagepaint.setValue(paint);
        const bool psp = !sys.dir(QStringLiteral("C:\\Program Files\\Paint Shop Pro 5\\Psp.exe")).isEmpty();
        dialog().imagepsp.setValue(psp);
    });
}

} // namespace ql
