#pragma once
// DDE client: the operations of the old DDE management library, over our own transport
// (Unix sockets on this machine, TCP for network DDE). See platform/dde/README.md.
//
// Threading: one thread, the thread of the QCoreApplication, which must exist before
// DdeInitialize. Every function must be called on that thread.
//
// Handles (instance ids, conversations, string handles, data handles) are small nonzero
// integers; 0 means "none". They are owned by the instance that made them and are all
// released by DdeUninitialize.
//
// Callbacks: notices (asynchronous completion, data notices, errors, the partner ending the
// conversation) are queued and delivered from the event loop, never from inside a socket's
// read handler, and never while another callback of the layer is running (a nested loop inside
// a callback defers the next notice until the running callback returns). They are also
// delivered while a synchronous transaction waits.
//
// Synchronous transactions wait in a nested event loop that serves timers and sockets but not
// user input. A time-out, a refusal and a lost partner all answer "no data" (0). After
// QCoreApplication::exit() every wait returns at once with no data.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

using UINT = unsigned int;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using HCONV = std::uint32_t;     // conversation; 0 = none
using HSZ = std::uint32_t;       // string handle; 0 = none
using HDDEDATA = std::uint32_t;  // data handle, or a flag result of a transaction; 0 = none

// Transaction types (callback and DdeClientTransaction).
inline constexpr UINT XTYP_ERROR = 0x8002;
inline constexpr UINT XTYP_ADVDATA = 0x4010;
inline constexpr UINT XTYP_CONNECT = 0x1062;
inline constexpr UINT XTYP_DISCONNECT = 0x80C2;
inline constexpr UINT XTYP_EXECUTE = 0x4050;
inline constexpr UINT XTYP_POKE = 0x4090;
inline constexpr UINT XTYP_REQUEST = 0x20B0;
inline constexpr UINT XTYP_XACT_COMPLETE = 0x8080;

// Callback results and transaction status.
inline constexpr DWORD DDE_FACK = 0x8000;
inline constexpr DWORD DDE_FBUSY = 0x4000;
inline constexpr DWORD DDE_FNOTPROCESSED = 0x0000;

// DdeInitialize flags.
inline constexpr DWORD APPCMD_CLIENTONLY = 0x10;

// Time-out value that makes DdeClientTransaction asynchronous.
inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;

// Code pages for string handles. Texts are code page 1252 bytes either way.
inline constexpr int CP_WINANSI = 1004;

// Predefined clipboard format: text (1252 bytes, zero-terminated by convention).
inline constexpr UINT CF_TEXT = 1;

// Error codes (DdeInitialize result, DdeGetLastError).
inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
inline constexpr UINT DMLERR_BUSY = 0x4001;
inline constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_DLL_USAGE = 0x4004;
inline constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
inline constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
inline constexpr UINT DMLERR_REENTRANCY = 0x400D;
inline constexpr UINT DMLERR_SERVER_DIED = 0x400E;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400F;
inline constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
inline constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

// The callback of an instance, in the old shape; a static member function fits.
//
//   XTYP_XACT_COMPLETE  conv, hsz1 = topic, hsz2 = item, data = reply (0 when refused or for
//                       an acknowledged poke/execute), data1 = transaction id,
//                       data2 = DDE_FACK when the server acknowledged, else 0.
//   XTYP_ADVDATA        conv, fmt, hsz1 = topic, hsz2 = item, data = the data. Answer DDE_FACK.
//   XTYP_ERROR          conv (0 when not tied to one), data1 = error code. The conversation
//                       named has been ended by a protocol error; no XTYP_DISCONNECT follows.
//   XTYP_DISCONNECT     conv: the partner ended the conversation (or went away). The handle is
//                       invalid once the callback returns.
//
// String and data handles passed to the callback belong to the layer and are released after
// it returns; copy what you need (DdeGetData, DdeQueryString). The result is ignored except
// where noted.
using PFNCALLBACK = std::function<HDDEDATA(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2,
                                           HDDEDATA data, DWORD data1, DWORD data2)>;

// Registers an instance. *ID_INST must be 0 on entry; receives the new instance id. AF_CMD may
// hold APPCMD_CLIENTONLY (the only mode: servers use platform/dde/dde_server.h). RESERVED is
// ignored. Returns DMLERR_NO_ERROR, DMLERR_INVALIDPARAMETER (no id pointer, no callback, or
// *ID_INST not 0) or DMLERR_DLL_USAGE (no QCoreApplication).
[[nodiscard]] UINT DdeInitialize(DWORD* id_inst, PFNCALLBACK callback, DWORD af_cmd,
                                 DWORD reserved = 0);

// Ends every conversation of the instance (the partners get a disconnect notice), drops its
// queued notices, and releases all its handles. False for an unknown instance. Safe to call
// from inside its own callback: the instance is then finished when the callback returns.
bool DdeUninitialize(DWORD id_inst);

// Error code of the last failed call on this instance, cleared by the call.
UINT DdeGetLastError(DWORD id_inst);

// Delivers the notices queued for the instance to its callback now, as the message loop
// would later (nothing while its callback runs: the running delivery takes them). A program
// whose transaction failed uses it to learn at once whether the partner ended the
// conversation or broke it (XTYP_DISCONNECT, XTYP_ERROR) before it sends the next one.
void DdeDeliverNotices(DWORD id_inst);

// String handles. Names compare without regard to case: creating a text equal to an existing
// one but for case returns the same handle, with one more reference (which DdeFreeStringHandle
// drops). CODE_PAGE 0 or CP_WINANSI. Returns 0 for a null text, an unknown instance, or a
// text longer than 255 bytes.
[[nodiscard]] HSZ DdeCreateStringHandle(DWORD id_inst, const char* text, int code_page);
bool DdeKeepStringHandle(DWORD id_inst, HSZ hsz);
bool DdeFreeStringHandle(DWORD id_inst, HSZ hsz);
// Copies the text (as first created) into BUF of MAX_CHARS bytes, zero-terminated and cut to
// fit; returns its length without the zero. With BUF null returns the full length. 0 for an
// unknown handle.
DWORD DdeQueryString(DWORD id_inst, HSZ hsz, char* buf, DWORD max_chars, int code_page);
// 0 when equal (same text without regard to case), -1 / 1 for order; a null handle sorts first.
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

// Clipboard formats by name, without regard to case. The number is local to this process
// (0xC000 and up); the wire carries the name. Returns 0 for an empty or over-long (> 255) name.
[[nodiscard]] UINT RegisterClipboardFormat(const char* name);
// The name of format FMT into BUF (cut to fit, zero-terminated); its length, or 0 when FMT is
// not a registered format. CF_TEXT has no registered name and answers 0.
int GetClipboardFormatName(UINT fmt, char* buf, int max_chars);

// Opens a conversation with SERVICE and TOPIC. A service "\\HOST\NDDE$" (any case) opens a
// network conversation: TCP to HOST on the network-DDE port, with TOPIC as the share name.
// CONTEXT must be null (kept for the old shape). Waits (nested loop, as for transactions) up to
// 10 s for the server to answer. Returns 0 when no server accepts (last error
// DMLERR_NO_CONV_ESTABLISHED) or on a bad parameter.
struct CONVCONTEXT;
[[nodiscard]] HCONV DdeConnect(DWORD id_inst, HSZ service, HSZ topic,
                               const CONVCONTEXT* context = nullptr);

// Ends the conversation (the partner gets a disconnect notice) and fails any transaction still
// waiting on it. False for an unknown conversation.
bool DdeDisconnect(HCONV conv);

// A transaction on CONV. TYPE is XTYP_REQUEST, XTYP_POKE or XTYP_EXECUTE.
//   REQUEST: ITEM and FMT name what is wanted; DATA/SIZE unused.
//   POKE:    DATA/SIZE in format FMT for ITEM.
//   EXECUTE: DATA/SIZE are the command (by convention text with its terminating zero); ITEM
//            and FMT are not sent.
// Synchronous (TIMEOUT in ms, not 0): a request returns a new data handle owned by the caller
// (free it with DdeFreeDataHandle); a poke or execute returns 1 when acknowledged. 0 on
// refusal, time-out, lost partner or after QCoreApplication::exit(); DdeGetLastError tells
// which (DMLERR_NOTPROCESSED, DMLERR_*ACKTIMEOUT, DMLERR_NO_CONV_ESTABLISHED/SERVER_DIED).
// *RESULT (may be null) receives DDE_FACK on acknowledgement, else 0.
// Asynchronous (TIMEOUT_ASYNC): returns 1 when sent, and *RESULT receives the transaction id
// that the XTYP_XACT_COMPLETE notice will carry in data1. A partner that ends first gets no
// completion notice, only XTYP_DISCONNECT.
[[nodiscard]] HDDEDATA DdeClientTransaction(const void* data, DWORD size, HCONV conv, HSZ item,
                                            UINT fmt, UINT type, DWORD timeout, DWORD* result);

// This layer's own addition, for a client that knows what it will ask next: sends requests
// for ITEMS (format FMT) on CONV at once, in one write, without waiting for their replies.
// A synchronous XTYP_REQUEST that then asks for the first of them still ahead (the same
// item text, the same format) is not sent again: it takes that request's reply, waiting for
// it as if it had just asked, with its own time-out and its own result. Any other
// transaction on CONV, and DdeDropAhead, drops the requests still ahead: their replies are
// then ignored, so nothing is ever answered out of its turn. Returns how many were sent (0
// for an unknown conversation, one not connected, a format without a name, or a failed
// write). The server answers them in order, as it would have one at a time.
std::size_t DdeRequestAhead(HCONV conv, const std::vector<std::string>& items, UINT fmt);
void DdeDropAhead(HCONV conv);

// Copies up to MAX bytes of the data from OFFSET into DST; returns the bytes copied. With DST
// null returns the size of the data (less OFFSET). 0 for an unknown handle.
DWORD DdeGetData(HDDEDATA data, void* dst, DWORD max, DWORD offset);
// Size of the data in bytes; 0 for an unknown handle.
DWORD DdeGetDataSize(HDDEDATA data);
// The data where the handle holds it, read without a copy, and its size in *SIZE (may be
// null); null (and 0) for an unknown handle. Valid until the handle is freed; DdeUnaccessData
// says it is no longer read (false for an unknown handle).
[[nodiscard]] const BYTE* DdeAccessData(HDDEDATA data, DWORD* size);
bool DdeUnaccessData(HDDEDATA data);
// Releases a data handle returned by DdeClientTransaction. Handles given to the callback are
// released by the layer; freeing one there is harmless. False for an unknown handle.
bool DdeFreeDataHandle(HDDEDATA data);

}  // namespace platform
