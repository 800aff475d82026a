/*
 * Drives a ZMODEM receive. Fed bytes go through the link to the header reader or the subpacket
 * reader, chosen by mode_, and each finished read lands in onHeader, onAttention, onFileInfo or
 * onData, which write the file, queue replies and start the next read. state_ and tx_ hold the
 * last header sent, so resendState can repeat it after an error. error_count_ is shared by every
 * path and ends the receive through countError once it passes max_errors_. finish ends the
 * receive, sending CAN and ZABORT on a negative result, while connectionLost ends it without
 * sending anything.
 */
#include "xfer/ZmodemReceiver.h"

#include <algorithm>

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"

namespace orv::xfer {

using namespace zm;

ZmodemReceiver::ZmodemReceiver(net::HostOutput& out, TransferEvents& events, ReceiveFileOps& files,
                               const ZmodemOptions& options)
    : link_(out),
      events_(events),
      files_(files),
      options_(options),
      max_errors_(options.maxErrors()) {}

// ZRINIT goes out before any input arrives, and flush sends it at once; readHeader then waits for
// the sender's first header.
void ZmodemReceiver::start(uint64_t now_ms) {
    now_ = now_ms;
    start_ms_ = now_ms;
    link_.restartInputWait(now_ms);
    sendReceiverInit();
    readHeader();
    link_.flush(now_);
}

void ZmodemReceiver::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done) return;
    // unconsumed() never reports more than this count, so only bytes of the latest feed can be
    // handed back once the receive is done.
    last_feed_ = bytes.size();
    link_.append(bytes, now_ms);
    process();
    link_.flush(now_);
}

void ZmodemReceiver::tick(uint64_t now_ms) {
    now_ = now_ms;
    // The input wait is restarted before the handler runs, so a handler that starts no new read
    // still gets a fresh deadline.
    if (mode_ != Mode::Done && now_ms >= link_.inputDeadline()) {
        link_.restartInputWait(now_ms);
        switch (mode_) {
            case Mode::Header: {
                // Right after a CAN the header read goes on, and nothing is reported for this
                // timeout.
                int r = header_reader_.timeout();
                if (r != HeaderReader::kPending) onHeader(r);
                break;
            }
            case Mode::Attention:
                onAttention(-1);
                break;
            case Mode::FileInfo:
                onFileInfo(-1);
                break;
            case Mode::Data:
                onData(-1);
                break;
            // The sender's closing "OO" not arriving in time still ends the batch with success.
            case Mode::FinishO1:
            case Mode::FinishO2:
                events_.status("FIN Header received");
                finish(0);
                break;
            case Mode::Done:
                break;
        }
        // Input still buffered is fed to whatever read the timeout handler started.
        process();
    }
    link_.flush(now_);
}

std::optional<uint64_t> ZmodemReceiver::nextDeadline() const {
    std::optional<uint64_t> out = link_.outputDeadline();
    if (mode_ == Mode::Done) return out;
    uint64_t in = link_.inputDeadline();
    // The earlier of the next held-output release and the input timeout; once done, only held
    // output sets a deadline.
    return out ? std::min(*out, in) : in;
}

void ZmodemReceiver::cancel(uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done) return;
    // aborted_ makes finish drop unread input and send the attention string ahead of the CANs.
    aborted_ = true;
    finish(xfer_error::kUserCancelled);
    link_.flush(now_);
}

void ZmodemReceiver::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done) return;
    // Unsent output is dropped as well, and no CAN or ZABORT is written.
    link_.purge();
    link_.buffer().clear();
    if (file_open_) files_.close();
    file_open_ = false;
    mode_ = Mode::Done;
    result_ = xfer_error::kConnectionLost;
    events_.finished(result_);
}

// ---- reading ----

void ZmodemReceiver::readHeader() {
    mode_ = Mode::Header;
    header_reader_.start();
    link_.restartInputWait(now_);
}

void ZmodemReceiver::readSubpacket(Mode mode, size_t maximum) {
    mode_ = mode;
    // A data subpacket carries a CRC-32 only when the header that introduced it was a ZBIN32
    // binary header.
    sub_reader_.start(maximum, header_reader_.kind() == ZBIN32);
    link_.restartInputWait(now_);
}

void ZmodemReceiver::process() {
    bool escape_all;
    // Each read moves the link past the bytes it used. Because a handler may switch mode_ partway
    // through a chunk, the rest of the chunk goes to the reader of the new mode on the next pass.
    while (link_.hasInput() && mode_ != Mode::Done) {
        const uint8_t* p = link_.begin();
        escape_all = link_.writer().escape_all;
        int r;
        switch (mode_) {
            case Mode::Header:
                r = header_reader_.feed(p, link_.end(), escape_all);
                link_.consumedUpTo(p);
                if (r != HeaderReader::kPending) onHeader(r);
                break;
            case Mode::Attention:
            case Mode::FileInfo:
            case Mode::Data:
                r = sub_reader_.feed(p, link_.end(), escape_all);
                link_.consumedUpTo(p);
                if (r == SubpacketReader::kPending) break;
                if (mode_ == Mode::Attention)
                    onAttention(r);
                else if (mode_ == Mode::FileInfo)
                    onFileInfo(r);
                else
                    onData(r);
                break;
            case Mode::FinishO1:
            case Mode::FinishO2: {
                // The sender's closing "OO". A host whose tty flushed it on exit goes straight
                // on with its own output: a byte that is not "O" is left for the terminal.
                const bool o = *p == 'O';
                // A byte other than "O" stays unread, so unconsumed() can hand it back once the
                // receive is done.
                if (o) link_.consumedUpTo(++p);
                if (mode_ == Mode::FinishO1 && o) {
                    mode_ = Mode::FinishO2;
                } else {
                    events_.status("FIN Header received");
                    finish(0);
                }
                break;
            }
            case Mode::Done:
                break;
        }
    }
}

// ---- headers ----

void ZmodemReceiver::onHeader(int r) {
    // The header is copied out and a new header read begins before dispatch, so every case that
    // starts no subpacket read goes back to reading headers.
    rx_ = header_reader_.header();
    readHeader();
    switch (r) {
        case ZRQINIT:
            sendReceiverInit();
            return;
        case ZRINIT:
            // A ZRINIT arriving at the receiver counts as an error; once max_errors_ is passed the
            // receive ends with kNoSender.
            if (++error_count_ > max_errors_) return finish(xfer_error::kNoSender);
            retry("Sender is not there");
            resendState();
            return;
        case ZSINIT:
            // The sender's TESCCTL flag decides whether every control character is escaped from
            // here on.
            link_.writer().escape_all = (rx_.zf0() & TESCCTL) != 0;
            readSubpacket(Mode::Attention, kMaxAttention);
            return;
        case ZFILE:
            // ZF0..ZF2 (conversion, management, transport) are not acted on.
            readSubpacket(Mode::FileInfo, kMaxFileInfo);
            return;
        case ZNAK:
            if (++error_count_ > max_errors_) {
                events_.error("Too many NAK Errors");
                return finish(xfer_error::kMaxErrors);
            }
            retry("NAK Received");
            // While a ZRPOS is outstanding, the repeat goes through sendNewOffset, which sends the
            // attention string too; countError adds one more error first.
            if (state_ == ZRPOS) {
                if (countError()) return;
                sendNewOffset();
            } else {
                resendState();
            }
            return;
        case ZDATA: {
            uint64_t p = rx_.position();
            // A ZDATA past what has been written would leave a gap, so the position is asked for
            // again. An earlier position rewinds the write point. For example, with bytes_done_
            // 4096, ZDATA at 5120 draws ZRPOS 4096, while ZDATA at 2048 makes writing resume at
            // 2048.
            if (p > bytes_done_) {
                if (countError()) return;
                sendNewOffset();
                return;
            }
            bytes_done_ = p;
            readSubpacket(Mode::Data, kMaxData);
            return;
        }
        case ZEOF:
            // A ZEOF whose position differs from the bytes written counts an error and is not
            // answered; the next header is awaited.
            if (rx_.position() != bytes_done_) {
                if (countError()) return;
                events_.status("BAD EOF");
                return;
            }
            if (file_open_) {
                file_open_ = false;
                if (!files_.close()) return finish(xfer_error::kFileWrite);
            }
            error_count_ = 0;
            events_.status("EOF Received");
            // After each file the rate timer restarts and a fresh ZRINIT invites the next ZFILE or
            // a ZFIN.
            start_ms_ = now_;
            sendReceiverInit();
            return;
        case ZFIN:
            error_count_ = 0;
            // ZFIN is answered with an all-zero ZFIN, then the receiver waits for the sender's
            // "OO".
            tx_ = Header{};
            sendHex(ZFIN);
            mode_ = Mode::FinishO1;
            return;
        case ZABORT:
        case ZCAN:
            return finish(xfer_error::kCancelReceived);
        case ZCOMPL:
            return;
        case ZFREECNT:
            tx_ = Header{};
            sendHex(ZACK);
            return;
        case ZCOMMAND:
            // The command is never run.
            error_count_ = 0;
            tx_ = Header{};
            state_ = ZCOMPL;
            sendHex(ZCOMPL);
            return;
        default:
            // Any other type, or a read error (-1, -2, -7), lands here. Only negative results are
            // reported as retries. A pending ZRPOS is rebuilt from bytes_done_, and any other
            // state repeats the last header sent.
            if (++error_count_ > max_errors_) {
                error_count_ = 0;
                return finish(xfer_error::kMaxErrors);
            }
            if (r < 0) retry(transferErrorText(r));
            if (state_ == ZRPOS) {
                sendNewOffset();
            } else {
                // A repeated ZRINIT keeps the ESCCTL flag while every control character is being
                // escaped.
                if (state_ == ZRINIT && link_.writer().escape_all) tx_.p[3] |= ESCCTL;
                resendState();
            }
            return;
    }
}

// ---- subpackets ----

void ZmodemReceiver::onAttention(int r) {
    readHeader();
    if (r == kGotCrcW) {
        auto data = sub_reader_.data();
        // Only a ZCRCW-ended subpacket is taken. The attention string is its bytes up to the first
        // NUL, or all of them when there is none, and it is acknowledged with ZACK at position 1.
        attention_.assign(data.begin(), std::find(data.begin(), data.end(), uint8_t(0)));
        tx_ = Header::at(1);
        state_ = ZACK;
        sendHex(ZACK);
        return;
    }
    // Any other result (bad CRC, bad escape, wrong frame end, timeout) is answered with ZNAK after
    // counting an error.
    if (countError()) return;
    tx_ = Header{};
    retry("crc error");
    state_ = ZNAK;
    sendHex(ZNAK);
}

void ZmodemReceiver::onFileInfo(int r) {
    readHeader();
    if (r == kGotCrcW) {
        auto info = sub_reader_.data();
        // The same header again before any data (the sender saw our ZRINIT twice): answer as
        // before, without touching the file a second time.
        if ((state_ == ZRPOS || state_ == ZSKIP) && !data_since_header_ &&
            std::equal(info.begin(), info.end(), last_info_.begin(), last_info_.end())) {
            resendState();
            return;
        }
        // This copy is what a repeated ZFILE is compared against above.
        last_info_.assign(info.begin(), info.end());
        data_since_header_ = false;
        error_count_ = 0;
        events_.status("Received file header");
        processFileHeader();
        return;
    }
    // A bad or timed-out file header is answered with ZNAK, so the sender sends the ZFILE again.
    if (countError()) return;
    tx_ = Header{};
    retry("crc error");
    state_ = ZNAK;
    sendHex(ZNAK);
}

void ZmodemReceiver::onData(int r) {
    // Only a frame-end result carries good data; a timeout, CRC mismatch, bad escape or cancel
    // goes to the error path below.
    if (r >= kGotCrcE && r <= kGotCrcW) {
        auto data = sub_reader_.data();
        if (!data.empty()) {
            if (!file_open_) {
                // Data for the current file after its ZEOF (a sender answering a repeated ZRPOS)
                // goes to the same file; with no current file it is refused.
                if (!writable_ || !files_.openExisting(name_)) return finish(xfer_error::kFileOpen);
                file_open_ = true;
            }
            // Data is written at bytes_done_, which the ZDATA header set, and bytes_done_ then
            // moves past it. For example, ZDATA at 0 followed by a 1024-byte ZCRCG subpacket
            // writes bytes 0 to 1023, and the next subpacket is written at 1024.
            if (!files_.write(bytes_done_, data)) return finish(xfer_error::kFileWrite);
            bytes_done_ += data.size();
            data_since_header_ = true;
            progress();
        }
        // ZCRCE ends the frame and a header follows. ZCRCG goes on with no reply. ZCRCQ wants a
        // ZACK, and more data follows. ZCRCW wants a ZACK, and a header follows.
        switch (r) {
            case kGotCrcE:
                readHeader();
                return;
            case kGotCrcG:
                readSubpacket(Mode::Data, kMaxData);
                return;
            case kGotCrcQ:
            case kGotCrcW:
                tx_ = Header::at(uint32_t(bytes_done_));
                sendHex(ZACK);
                state_ = ZACK;
                if (r == kGotCrcQ) {
                    readSubpacket(Mode::Data, kMaxData);
                } else {
                    link_.buffer().push_back(XON);
                    readHeader();
                }
                return;
        }
    }
    readHeader();
    // A cancel seen in the subpacket ends the receive with that code.
    if (r == xfer_error::kCancelReceived) return finish(r);
    // A bad subpacket: what follows it is of no use.
    link_.purge();
    if (countError()) return;
    // The sender is asked to restart at bytes_done_, the end of the last good subpacket.
    sendNewOffset();
}

// ---- replies ----

void ZmodemReceiver::processFileHeader() {
    // Any file left open by the previous header is closed before the new name is looked at.
    resume_offset_ = 0;
    writable_ = false;
    if (file_open_) {
        file_open_ = false;
        files_.close();
    }
    auto info = sub_reader_.data();
    auto nul = std::find(info.begin(), info.end(), uint8_t(0));
    // The name is the bytes before the first NUL, and the length follows that NUL.
    std::string received(info.begin(), nul);
    auto checked = checkReceivedName(received);
    if (!checked) {
        events_.error("Failed to open file");
        return finish(xfer_error::kFileOpen);
    }
    name_ = *checked;
    std::optional<uint64_t> existing = files_.existingSize(name_);
    std::string shown = displayName(name_);

    uint64_t length = 0;
    if (nul != info.end()) {
        auto p = nul + 1;
        while (p != info.end() && (*p == ' ' || *p == '\t')) ++p;
        for (; p != info.end() && *p >= '0' && *p <= '9'; ++p) length = length * 10 + (*p - '0');
    }
    length &= 0xFFFFFFFFu;
    file_size_ = length;
    events_.fileSize(length ? std::to_string(length) : "Unknown");

    bytes_done_ = 0;
    if (existing) {
        // A file is skipped only when the option is on and the existing size equals the announced
        // length exactly.
        if (options_.skip_existing && length == *existing) {
            tx_ = Header{};
            sendHex(ZSKIP);
            events_.status("Skiping file");
            events_.error("Skiping file");
            state_ = ZSKIP;
            progress();
            return;
        }
        // Crash recovery needs a known length that is larger than the existing file. For example,
        // with 3000 bytes on disk of 10000 announced, ZRPOS 3000 is sent and bytes_done_ and
        // resume_offset_ both become 3000.
        if (options_.crash_recover && length != 0 && *existing < length) {
            events_.status("Crash Recovery");
            tx_ = Header::at(uint32_t(*existing));
            events_.fileName(shown);
            start_ms_ = now_;
            if (!files_.openExisting(name_)) {
                events_.error("Failed to open file");
                return finish(xfer_error::kFileOpen);
            }
            file_open_ = writable_ = true;
            sendHex(ZRPOS);
            bytes_done_ = resume_offset_ = *existing;
            progress();
            state_ = ZRPOS;
            return;
        }
        // In every other case the file is created anew, after an optional backup of the existing
        // one.
        if (options_.keep_backup) files_.backupExisting(name_);
    }
    if (!files_.create(name_)) {
        events_.error("Failed to open file");
        return finish(xfer_error::kFileOpen);
    }
    file_open_ = writable_ = true;
    tx_ = Header{};
    sendHex(ZRPOS);
    state_ = ZRPOS;
    events_.fileName(shown);
    bytes_done_ = 0;
    progress();
}

void ZmodemReceiver::sendReceiverInit() {
    error_count_ = 0;
    // With segmented on, P0 and P1 (low byte first) advertise a 1024-byte buffer; 0 means no
    // limit. The capability flags go in P3, which is ZF0.
    uint16_t buffer = options_.segmented ? 1024 : 0;
    uint8_t zf0 = CANFDX | CANOVIO | CANBRK | CANFC32;
    if (options_.escape_control) zf0 |= ESCCTL;
    tx_ = Header{{uint8_t(buffer), uint8_t(buffer >> 8), 0, zf0}};
    link_.writer().escape_all = options_.escape_control;
    state_ = ZRINIT;
    sendHex(ZRINIT);
    // Any attention string from an earlier ZSINIT is dropped, so only a new ZSINIT can set one.
    attention_.clear();
}

void ZmodemReceiver::sendNewOffset() {
    retry("crc error");
    // The attention string is not sent in segmented mode.
    if (!options_.segmented) sendAttention();
    events_.status("Sending new offset");
    tx_ = Header::at(uint32_t(bytes_done_));
    sendHex(ZRPOS);
    state_ = ZRPOS;
}

void ZmodemReceiver::sendAttention() {
    for (uint8_t b : attention_) {
        // Each pause splits the output: the bytes after it are held by the link until the pause
        // has run.
        if (b == 0xDD)
            link_.pause(150, now_);  // a line break: on a network connection only its pause
        else if (b == 0xDE)
            link_.pause(1000, now_);
        else
            link_.buffer().push_back(b);
    }
}

void ZmodemReceiver::sendHex(int type) { link_.hexHeader(type, tx_); }

bool ZmodemReceiver::countError() {
    if (++error_count_ > max_errors_) {
        finish(xfer_error::kMaxErrors);
        return true;
    }
    return false;
}

void ZmodemReceiver::retry(std::string_view text) { events_.retry(text, error_count_); }

void ZmodemReceiver::progress() {
    events_.progress(TransferCounters{TransferDirection::Receiving, bytes_done_, file_size_,
                                      resume_offset_, start_ms_, now_, error_count_});
}

void ZmodemReceiver::finish(int result) {
    // This guard makes finish act only once, so events_.finished is called a single time.
    if (mode_ == Mode::Done) return;
    if (result < 0) {
        if (aborted_) {
            link_.purge();
            if (!options_.segmented) sendAttention();
        }
        // Any negative result sends five CANs followed by an all-zero ZABORT header; a result of 0
        // sends nothing.
        static constexpr uint8_t kCancel[5] = {CAN, CAN, CAN, CAN, CAN};
        link_.bytes(kCancel);
        tx_ = Header{};
        sendHex(ZABORT);
    }
    if (file_open_) files_.close();
    file_open_ = false;
    mode_ = Mode::Done;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
