// The named rates and the exception texts of the serial port component.
#include <cstdio>

#include "serial/comm_types.h"

namespace serial {

// Holds the named rates (the last entry, -1, being the user-defined one) and builds each
// exception's message by formatting its error code into a fixed text, while the exception also
// keeps that code in ErrorCode.
const TBaudEntry kBaudTable[14] = {
    {110, "   110bps"},    {300, "   300bps"},   {600, "   600bps"},   {1200, "  1200bps"},
    {2400, "  2400bps"},   {4800, "  4800bps"},  {9600, "  9600bps"},  {14400, " 14400bps"},
    {19200, " 19200bps"},  {38400, " 38400bps"}, {56000, " 56000bps"}, {128000, "128000bps"},
    {256000, "256000bps"}, {-1, "ﾕｰｻﾞｰ定義"},
};

namespace {

// snprintf writes at most 96 bytes and always ends with a terminator, so a longer message is cut
// short and never overruns the buffer.
std::string WithCode(const char* format, int code) {
    char text[96];
    std::snprintf(text, sizeof text, format, code);
    return text;
}

}  // namespace

ECommOpenError::ECommOpenError(int error_code)
    : ECommError(WithCode("オープンエラー ErrorCode = %d", error_code)), ErrorCode(error_code) {}

ECommReadWriteError::ECommReadWriteError(int error_code)
    : ECommError(WithCode("入出力エラー ErrorCode = %d", error_code)), ErrorCode(error_code) {}

}  // namespace serial
