// The reasons a port failed, in English, for the one-line diagnostics TComm hands to its
// OnDiagnostic sink. The operator's boxes keep their own texts; these lines are for the
// technician who runs the program from a terminal to see why.
#pragma once

#include <string>

namespace serial {

// Why open() or taking exclusive use of a device failed, from its errno; a permission refused
// names the group to join when `device` belongs to one this process is not in.
std::string OpenFailureReason(int error, const std::string& device = {});
// Why a read or write failed, from its errno.
std::string TransferFailureReason(int error);

}  // namespace serial
