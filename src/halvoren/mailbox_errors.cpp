/*
 * Reports a mailbox command that failed, naming both the completion status and the command. The
 * status is taken from the event code itself and the command from the event parameter; each is
 * printed in hex and then looked up in its own table. The two remaining registers come from the
 * halves of the unique value and are printed raw, since their meaning is not decoded here. The
 * text functions add no line ends, so the print function supplies all the line breaks around them.
 */
#include "halvoren/mailbox_errors.h"

#include "common/code_text.h"

namespace zivirozo::halvoren {
namespace {

// Completion statuses the firmware returns in mailbox 0; 0x41xx are the
// driver's own timeouts.
constexpr CodeText kMailboxStatuses[] = {
    {0x4000, "Command complete without error"},   {0x4001, "Command invalid or not supported"},
    {0x4002, "Error occurred on host interface"}, {0x4003, "A diagnostic command failed"},
    {0x4005, "Error occurred during cmd exec"},   {0x4006, "Command parameter error"},
    {0x4007, "Port ID already allocated"},        {0x4008, "Loop ID already used"},
    {0x4009, "Loop ID 81h-FFh already used"},     {0x400A, "SNS Not Logged In"},
    {0x4080, "PDISC failed on MB_LOGIN_FABRIC"},  {0x4100, "Mailbox command s/w timeout"},
    {0x4101, "Timeout waiting for mb start"},
};
// Guards against two texts for one status. The list has gaps, 0x4004 among them, and a status that
// falls into one gets the fallback text of mailbox_status_text. New entries can go anywhere as
// long as the code is not yet listed.
static_assert(values_unique(kMailboxStatuses));

// The firmware's mailbox command set: every code up to 0x0020, sparse above.
constexpr CodeText kMailboxCommands[] = {
    {0x0000, "MB_NOP, No Operation"},
    {0x0001, "MB_LOADRAM, Load RAM From Memory"},
    {0x0002, "MB_EXEC, Execute Firmware"},
    {0x0003, "MB_DUMPRAM, Dump Ram Into Memory"},
    {0x0004, "MB_WRITEWORD, Write RAM Word"},
    {0x0005, "MB_READWORD, Read  RAM Word"},
    {0x0006, "MB_REGTEST, Mailbox Register Test"},
    {0x0007, "MB_VERIFY, Verify Checksum"},
    {0x0008, "MB_ABOUT, About Firmware"},
    {0x0009, "MB_LOADRISC, Load RISC RAM"},
    {0x000A, "MB_DUMPRISC, Dump RISC RAM"},
    {0x000B, "MB_LOADRAMEXT, Load RISC RAM Extended"},
    {0x000C, "MB_DUMPRAMEXT, Dump RISC RAM Extended"},
    {0x000D, "MB_WRITEWORDEXT, Load RISC RAM Word Extended"},
    {0x000E, "MB_CHECKSUM, Checksum Firmware"},
    {0x000F, "MB_READWORDEXT, Dump RISC RAM Word Extended"},
    {0x0010, "MB_INITREQ, Initialize Request Queue"},
    {0x0011, "MB_INITRESP, Initialize Response Queue"},
    {0x0012, "MB_EXECIOCB, Execute IOCB"},
    {0x0013, "MB_WAKEUP, Wake Up"},
    {0x0014, "MB_STOP, Stop Firmware"},
    {0x0015, "MB_ABORTIOCB, Abort an IOCB"},
    {0x0016, "MB_ABORTDEV, Abort Device"},
    {0x0017, "MB_ABORTTARG, Abort Target"},
    {0x0018, "MB_BUSRESET, Bus Reset"},
    {0x0019, "MB_STOPQUEUE, Stop Queue"},
    {0x001A, "MB_STRTQUEUE, Start Queue"},
    {0x001B, "MB_STEPQUEUE, Single-Step Queue"},
    {0x001C, "MB_ABTQUEUE, Abort Queue"},
    {0x001D, "MB_GETDEVQST, Get Device Queue Status"},
    {0x001E, "MB_GETFWSTATS, Get Firmware Statistics"},
    {0x001F, "MB_FIRMSTAT, Get Firmware Status"},
    {0x0020, "MB_GETINITID, Get Initiator SCSI ID"},
    {0x0022, "MB_GETRETRY, Get Retry Count & Delay"},
    {0x0028, "MB_GETADDFWOPTS, Get Additional Firmware Options"},
    {0x0029, "MB_GETDEVQPRM, Get Device Queue Parameters"},
    {0x0032, "MB_SETRETRY, Set Retry Count & Delay"},
    {0x0038, "MB_SETADDFWOPTS, Set Additional Firmware Options"},
    {0x0039, "MB_SETDEVQPRM, Set Device Queue Parameters"},
    {0x0040, "MB_LOOP_BYPASS, Loop Port Bypass"},
    {0x0041, "MB_LOOP_ENABLE, Loop Port Enable"},
    {0x0042, "MB_GET_RSRC_CNT, Get Resource Counts"},
    {0x0043, "MB_NONPART, Request non-participating mode"},
    {0x0044, "MB_ECHO_TEST, Diagnostic echo test"},
    {0x0045, "MB_LOOP_BACK, Loopback test"},
    {0x0046, "MB_SELF_TEST, Diagnostic self-test"},
    {0x0047, "MB_GETPORTDB_ENH, Enhanced Get Port Database"},
    {0x0050, "MB_LOADRAM64, Same as MB_LOADRAMEXT"},
    {0x0051, "MB_DUMPRAM64, Same as MB_DUMPRAMEXT"},
    {0x0052, "MB_RESET_LESB, Reset LESB Error Counts"},
    {0x0054, "MB_EXECIOCB64, Execute Command IOCB"},
    {0x0055, "MB_TPRLO, Third party process logout"},
    {0x0056, "MB_TLOGO, Third party port logout"},
    {0x0057, "MB_GETRNID, Get RNID info from specified Loop ID"},
    {0x0059, "MB_SETRNIDDATA, Set HBA's RNID Mgmt Info"},
    {0x005A, "MB_GETRNIDDATA, Get HBA's RNID Mgmt Info"},
    {0x005B, "MB_DRVHEARTBEAT, Driver heartbeat"},
    {0x005C, "MB_PCIHEARTBEAT, PCI Heartbeat"},
    {0x005D, "MB_DATARATE, Get/Set Data Rate (ISP 2300 only)"},
    {0x0060, "MB_INITIALIZE, Initialize Firmware"},
    {0x0061, "MB_GETINITCB, Get Init. Control Block"},
    {0x0062, "MB_INITLIP, Initiate Loop Initialization"},
    {0x0063, "MB_GETMAP, Get FC-AL Position Map"},
    {0x0064, "MB_GETPORTDB, Get Port Database"},
    {0x0065, "MB_CLEARACA, Clear ACA"},
    {0x0066, "MB_TARGRESET, Target Reset"},
    {0x0067, "MB_CLEARTASKSET, Clear Task Set"},
    {0x0068, "MB_ABORTTASKSET, Abort Task Set"},
    {0x0069, "MB_GETFWSTATE, Get Firmware State"},
    {0x006A, "MB_GETPORTNAME, Get Port Name"},
    {0x006B, "MB_GET_RLS, Perform RLS Link Service Request"},
    {0x006C, "MB_LIP_RESET, Initiate LIP Reset"},
    {0x006D, "MB_GET_PCB_ADDR, Get RISC PCB Address"},
    {0x006E, "MB_SEND_SNS, Send Name Service Request"},
    {0x006F, "MB_LOGIN_FABRIC, Login Fabric Port"},
    {0x0070, "MB_SEND_SCR, Send Change Request"},
    {0x0071, "MB_LOGOUT_FABRIC, Logout Fabric Port"},
    {0x0072, "MB_FORCE_FULL_LOGIN, Force Full Login on LIP"},
    {0x0073, "MB_SET_MISC_PARAMS, Set miscellaneous parameters"},
    {0x0074, "MB_SEND_PLOGI, Issue a Port Login request"},
    {0x0075, "MB_GET_PORTNAME_LST, Get Port Name List"},
    {0x0076, "MB_SET_VENDOR_ID, Set Vendor ID for RNC ACC"},
    {0x0077, "MB_INIT_IP, Initialize IP"},
    {0x0078, "MB_FARP_REQUEST, Initiate FARP ELS Request"},
    {0x0079, "MB_DEINIT_IP, Uninitialize IP"},
    {0x007A, "MB_GET_IP_STATS, Get IP Statistics"},
    {0x007B, "MB_SET_GET_EXCHANGE, Set/Get Max Exchange Count"},
    {0x007C, "MB_GETIDLIST, Get Loop/Port ID List"},
    {0x007D, "MB_SENDLFA, Send LFA Request"},
    {0x007E, "MB_LUNRESET, Logical Unit Reset"},
    {0x0100, "MB_GETPORTID, Get Port ID from LoopId (ZARN)"},
    {0x0101, "MB_SET_ZARN_FLAGS, Set ZARN firmware flags"},
    {0x0102, "MB_READCODE, Read code space RISC memory word"},
    {0x0103, "MB_GET_NEW_PARAMS, Get additional parameters"},
};
// With a table this long a repeated code is easy to miss by eye, so the build stops on one. Only
// the codes must differ: 0x0050 and 0x000B describe the same operation in their texts but are
// separate commands with separate entries.
static_assert(values_unique(kMailboxCommands));

}  // namespace

// The key is the full status including its 0x4000 part, not an offset into the class: 0x4005 finds
// "Error occurred during cmd exec", while a bare 0x0005 would find nothing and give the fallback.
void mailbox_status_text(const Report& report, std::uint16_t status) {
    report.write(lookup(kMailboxStatuses, status, "Unknown error code!"));
}

// Codes in the gaps, such as 0x0021, 0x0053 or 0x0058, give the fallback text. The whole 16 bits
// are compared, so 0x0100 is "MB_GETPORTID" and is not confused with 0x0000, "MB_NOP".
void mailbox_command_text(const Report& report, std::uint16_t command) {
    report.write(lookup(kMailboxCommands, command, "Unknown Mailbox Command"));
}

// The unique value holds mailbox registers 1 (high half) and 2 (low half) as
// the firmware returned them.
void print_mailbox_error(const Report& report, const EventFields& event) {
    // Here the event code serves as data: an event 0x4006 is itself the status "Command parameter
    // error". In the other halvoren error printers the status comes from the event parameter
    // instead, so the two accessors must not be swapped.
    report.format("\r\n----->Mailbox Cmd Err: %04X, ", event.event_code());
    // Continues the line begun above, after the hex code and comma. An unlisted status therefore
    // still leaves its number in front of "Unknown error code!".
    mailbox_status_text(report, event.event_code());
    // The leading line break ends the status line, which mailbox_status_text left open. An event
    // parameter of 0x006F gives "006F, MB_LOGIN_FABRIC, Login Fabric Port".
    report.format("\r\n      Command: %04X, ", event.event_parameter());
    mailbox_command_text(report, event.event_parameter());
    // Both registers are printed whatever the status was, including the driver's own timeouts. A
    // unique value of 0x00120034 shows as Mailbox1 0012 and Mailbox2 0034; the final line end
    // leaves the report at the start of a new line.
    report.format("\r\n      Mailbox1 %04X, Mailbox2 %04X\r\n", event.unique_high_half(),
                  event.unique_low_half());
}

}  // namespace zivirozo::halvoren
