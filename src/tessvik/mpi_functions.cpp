/*
 * Turns a 16-bit function code into one finished line of report text: the code in hexadecimal,
 * then its name from a constant table. The line goes out as two pieces, and the second carries the
 * line end whether or not the code is listed.
 */
#include "tessvik/mpi_functions.h"

#include "common/code_text.h"

namespace zivirozo::tessvik {
namespace {

// Each name completes the line, so it carries the line end in the same piece.
constexpr CodeText kMpiFunctions[] = {
    {0x0000, "MPI_FUNC_IO_REQ\r\n"},
    {0x0001, "MPI_FUNC_TASK_MGMT\r\n"},
    {0x0002, "MPI_FUNC_IOC_INIT\r\n"},
    {0x0003, "MPI_FUNC_IOC_FACTS\r\n"},
    {0x0004, "MPI_FUNC_CNFG\r\n"},
    {0x0005, "MPI_FUNC_PORT_FACTS\r\n"},
    {0x0006, "MPI_FUNC_PORT_ENABLE\r\n"},
    {0x0007, "MPI_FUNC_EVENT_NOTIF\r\n"},
    {0x0008, "MPI_FUNC_EVENT_ACK\r\n"},
    {0x0009, "MPI_FUNC_FW_DOWNLOAD\r\n"},
    {0x000A, "MPI_FUNC_TRG_CMD_BUFR_POST\r\n"},
    {0x000B, "MPI_FUNC_TRG_ASSIST\r\n"},
    {0x000C, "MPI_FUNC_TRG_STATUS_SEND\r\n"},
    {0x000D, "MPI_FUNC_TRG_MODE_ABORT\r\n"},
    {0x000E, "MPI_FUNC_FC_LINK_SRVC_BUF_POST\r\n"},
    {0x000F, "MPI_FUNC_FC_LINK_SRVC_RSP\r\n"},
    {0x0010, "MPI_FUNC_FC_EX_LINK_SRVC_SEND\r\n"},
    {0x0011, "MPI_FUNC_FC_ABORT\r\n"},
    {0x0012, "MPI_FUNC_FW_UPLOAD\r\n"},
    {0x0013, "MPI_FUNC_FC_COMMON_TRNSPRT_SND\r\n"},
    {0x0014, "MPI_FUNC_FC_PRIMITIVE_SEND\r\n"},
    {0x0015, "MPI_FUNC_RAID_ACTION\r\n"},
    {0x0016, "MPI_FUNC_RAID_SCSI_IO_PASSTHRU\r\n"},
    {0x0017, "MPI_FUNC_TOOLBOX\r\n"},
    {0x0018, "MPI_FUNC_SCSI_ENCLOSURE_PROCESSOR\r\n"},
    {0x0020, "MPI_FUNC_LAN_SEND\r\n"},
    {0x0021, "MPI_FUNC_LAN_RECEIVE\r\n"},
    {0x0022, "MPI_FUNC_LAN_RESET\r\n"},
    {0x0080, "MPI_FUNC_FORCE_INT\r\n"},
};
// Stops the build when two rows share a code, since a lookup by code could then return only one of
// their names.
static_assert(values_unique(kMpiFunctions));

}  // namespace

void write_mpi_function(const Report& report, std::uint16_t function) {
    // The buffer is local to the call, so own must not be kept beyond it.
    char line[80];
    const Report own = report.with_line(line);
    own.format("      MPI Function: %04X, ", function);
    // Code 0x0019 falls in a gap of the table, so its line reads "MPI Function: 0019, Unknown
    // function."
    own.write(lookup(kMpiFunctions, function, "Unknown function.\r\n"));
}

}  // namespace zivirozo::tessvik
