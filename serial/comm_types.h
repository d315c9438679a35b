// Enumerations, sets, events and exceptions of the serial port component.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace serial {

enum TCommParityBits : std::uint8_t { cpbNone, cpbOdd, cpbEven, cpbMark, cpbSpace };
enum TCommByteSize : std::uint8_t { cbs4, cbs5, cbs6, cbs7, cbs8 };  // data bits = ordinal + 4
enum TCommStopBits : std::uint8_t { csb1, csb15, csb2 };
enum TCommFlowControl : std::uint8_t { cfcDtrDsr, cfcRtsCts, cfcXonXoff };
enum TCommEvent : std::uint8_t {
    evRxchar,
    evRxflag,
    evTxempty,
    evCts,
    evDsr,
    evRlsd,
    evBreak,
    evErr,
    evRing,
    evPerr
};

// A set of enumeration values stored with bit n for ordinal n, as the driver stores them.
template <typename E, typename Bits>
class EnumSet {
  public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> items) {
        for (E e : items)
            bits_ |= Bit(e);
    }
    static constexpr EnumSet FromBits(Bits bits) {
        EnumSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool Has(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr Bits bits() const { return bits_; }
    constexpr bool operator==(const EnumSet&) const = default;

  private:
    static constexpr Bits Bit(E e) { return static_cast<Bits>(1U << static_cast<unsigned>(e)); }
    Bits bits_ = 0;
};

using TCommFlowControls = EnumSet<TCommFlowControl, std::uint8_t>;
using TCommEventMask = EnumSet<TCommEvent, std::uint16_t>;

class TComm;
using TCommNotifyEvent = std::function<void(TComm& sender, TCommEventMask mask)>;
using TCommNotifyRxTxEvent = std::function<void(TComm& sender, std::uint16_t size)>;
using TCommNotifyHangUpEvent = std::function<void(TComm& sender)>;

struct TBaudEntry {
    std::int32_t rate;
    const char* label;  // UTF-8
};
// The named rates the component carries; -1 is the user-defined rate.
extern const TBaudEntry kBaudTable[14];

class ECommError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ECommOpenError : public ECommError {
  public:
    explicit ECommOpenError(int error_code);
    int ErrorCode;
};

class ECommReadWriteError : public ECommError {
  public:
    explicit ECommReadWriteError(int error_code);
    int ErrorCode;  // the errno of the transfer call that failed (EIO after a hang-up)
};

// Message texts of the component (UTF-8).
inline constexpr const char* kNotStartedText = "通信が開始されていない。";
inline constexpr const char* kTooLongText = "送信データ長が長すぎる。";

}  // namespace serial
