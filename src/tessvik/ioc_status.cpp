/*
 * Names the status an I/O controller returned and ends the line after it. Both callers in the
 * controller events print the hex value first and leave the line open, so this text completes it.
 */
#include "tessvik/ioc_status.h"

#include "common/code_text.h"

namespace zivirozo::tessvik {
namespace {

// The completion status the I/O controller returns in its replies. The whole
// 16 bits are the key: a set top bit is not a flag to strip.
constexpr CodeText kIocStatuses[] = {
    // General.
    {0x0001, "Invalid Function"},
    {0x0002, "MPI Busy"},
    {0x0003, "Invalid SGL"},
    {0x0004, "Internal Error"},
    {0x0006, "Insufficient Resources"},
    {0x0007, "Invalid Field"},
    {0x0008, "Invalid State"},
    // Configuration requests.
    {0x0020, "Invalid Config Action"},
    {0x0021, "Invalid Config Type"},
    {0x0022, "Invalid Config Page"},
    {0x0023, "Invalid Config Data"},
    {0x0024, "No Default Config Data"},
    {0x0025, "Can't Commit Config"},
    // SCSI I/O.
    {0x0040, "SCSI Recovered Error"},
    {0x0041, "Invalid SCSI Bus"},
    {0x0042, "Invalid SCSI Target ID"},
    {0x0043, "SCSI Device Not There"},
    {0x0044, "Data Overrun"},
    {0x0045, "Data Underrun"},
    {0x0046, "I/O Data Error"},
    {0x0047, "SCSI Protocol Error"},
    {0x0048, "SCSI Task Terminated"},
    {0x0049, "Residual Mismatch"},
    {0x004A, "Task Management Failed"},
    {0x004B, "IOC Terminated"},
    {0x004C, "Externally Terminated"},
    // Target mode and Fibre Channel.
    {0x0060, "Target Priority I/O"},
    {0x0061, "Invalid Target Port"},
    {0x0062, "Invalid IOC Index"},
    {0x0063, "Target Aborted"},
    {0x0064, "No Connection, Retryable"},
    {0x0065, "No Connection"},
    {0x0066, "FC Aborted"},
    {0x0067, "Invalid FC RX_ID"},
    {0x0068, "Invalid FC D_ID"},
    {0x0069, "FC Node Logged Out"},
    {0x006A, "Target Xfer Cnt Mismatch"},
    {0x006B, "Target Data Not Sent"},
    // LAN.
    {0x0080, "LAN Device Not Found"},
    {0x0081, "LAN Device Failure"},
    {0x0082, "Lan Transmit Error"},
    {0x0083, "LAN Transfer Aborted"},
    {0x0084, "LAN Receive Error"},
    {0x0085, "LAN Receive Aborted"},
    {0x0086, "LAN Partial Packet"},
    {0x0087, "LAN Canceled"},
};
// Keeps one text per status across all the groups, since the group comments are for the reader and
// the lookup sees a single list.
static_assert(values_unique(kIocStatuses));

}  // namespace

// Unlike the halvoren status texts, this one includes the line end, so callers must not expect to
// add to the same line.
void write_ioc_status(const Report& report, std::uint16_t status) {
    // 0x0045 gives "Data Underrun", but 0x8045 matches nothing and gives the fallback, as does
    // 0x0000, which has no entry.
    report.write(lookup(kIocStatuses, status, "Unknown IOC Status"));
    report.write("\r\n");
}

}  // namespace zivirozo::tessvik
