#pragma once

#include <QString>

// The reason a file operation failed, in Chinese first, the system's own
// (English) words after it in brackets: "没有操作权限（Operation not permitted）".
namespace SystemError {

// The reason for an errno value (0: the reason is not known).
QString Reason(int errnum);

} // namespace SystemError
