#include "error.h"

namespace vellumo {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}

}  // namespace vellumo
