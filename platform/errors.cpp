#include "platform/errors.h"

namespace ql {

PlatformError::PlatformError(int number, QString detail)
    : number_(number), detail_(std::move(detail))
{
    what_ = "error " + std::to_string(number_);
    if (!detail_.isEmpty())
        what_ += ": " + detail_.toStdString();
}

void raise(int number, const QString& detail)
{
    throw PlatformError(number, detail);
}

} // namespace ql
