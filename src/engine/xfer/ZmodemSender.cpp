/*
 * Drives a ZMODEM send. start writes "rz\r" and ZRQINIT, and mode_ then chooses which handler gets
 * each header: receiver init with an optional ZSINIT, the answers to each ZFILE (ZSKIP, ZRPOS,
 * ZACK), and the closing ZFIN. Data is sent by pump, not on input: while mode_ is Streaming, pump
 * reads blocks through files_ and writes subpackets until a frame end returns to waiting for a
 * header. While streaming, incoming bytes are only scanned for CAN or "*", which stop the data.
 * state_ and tx_ hold the last header sent, and fileRetry repeats it.
 */
#include "xfer/ZmodemSender.h"

#include <algorithm>

#include "xfer/TransferError.h"
#include "xfer/TransferFormat.h"

namespace orv::xfer {

using namespace zm;

ZmodemSender::ZmodemSender(net::HostOutput& out, TransferEvents& events, SendFileOps& files,
                           const ZmodemOptions& options, std::vector<std::string> paths)
    : link_(out),
      events_(events),
      files_(files),
      options_(options),
      max_errors_(options.maxErrors()),
      paths_(std::move(paths)) {
    // The block length is clamped to 1024 to 8192 until a ZRINIT sets it.
    block_length_ = options_.blockLength();
}

void ZmodemSender::start(uint64_t now_ms) {
    now_ = now_ms;
    static constexpr uint8_t kRz[3] = {'r', 'z', '\r'};
    link_.bytes(kRz);
    tx_ = Header{};
    state_ = ZRQINIT;
    sendHex(ZRQINIT);
    waitHeader(Mode::WaitInit);
    link_.flush(now_);
}

void ZmodemSender::feed(std::span<const uint8_t> bytes, uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done) return;
    // unconsumed() never reports more than this count.
    last_feed_ = bytes.size();
    if (mode_ == Mode::Streaming) {
        // While data flows only a CAN or "*" means the receiver is talking; other bytes are
        // dropped.
        if (!interrupted(bytes)) return;
        // On an interruption, stale input is dropped and the whole chunk is appended, so the
        // header reader sees the "*" or CAN, with any bytes before it taken as garbage.
        link_.purge();
    }
    link_.append(bytes, now_ms);
    process();
    link_.flush(now_);
}

void ZmodemSender::tick(uint64_t now_ms) {
    now_ = now_ms;
    // While streaming no input is awaited, so no timeout fires.
    if (mode_ != Mode::Done && mode_ != Mode::Streaming && now_ms >= link_.inputDeadline()) {
        link_.restartInputWait(now_ms);
        // The reader gives -1 (timeout), kPending (right after a CAN the read goes on), or a type
        // when only the line end of a hex header was missing.
        int r = header_reader_.timeout();
        if (r != HeaderReader::kPending) onHeader(r);
        process();
    }
    link_.flush(now_);
}

std::optional<uint64_t> ZmodemSender::nextDeadline() const {
    std::optional<uint64_t> out = link_.outputDeadline();
    // Neither streaming nor done has an input deadline.
    if (mode_ == Mode::Done || mode_ == Mode::Streaming) return out;
    uint64_t in = link_.inputDeadline();
    return out ? std::min(*out, in) : in;
}

void ZmodemSender::cancel(uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done) return;
    // Unread input is dropped, and finish only reports; no CAN is sent here.
    link_.purge();
    finish(xfer_error::kUserCancelled);
    link_.flush(now_);
}

void ZmodemSender::connectionLost(uint64_t now_ms) {
    now_ = now_ms;
    if (mode_ == Mode::Done) return;
    // Unsent output is dropped, so nothing more is written.
    link_.buffer().clear();
    finish(xfer_error::kConnectionLost);
}

// Five CANs are written and flushed at once, apart from finish, which sends nothing.
void ZmodemSender::sendCloseCancel(uint64_t now_ms) {
    static constexpr uint8_t kCancel[5] = {CAN, CAN, CAN, CAN, CAN};
    link_.bytes(kCancel);
    link_.flush(now_ms);
}

// ---- input ----

void ZmodemSender::waitHeader(Mode mode) {
    mode_ = mode;
    header_reader_.start();
    link_.restartInputWait(now_);
}

void ZmodemSender::process() {
    while (link_.hasInput() && mode_ != Mode::Done) {
        if (mode_ == Mode::Streaming) {
            // The rest of the read that brought the header starting the data is looked at as
            // later reads are: a CAN or "*" in it interrupts the data before it begins.
            if (!interrupted(std::span(link_.begin(), link_.unread()))) return;
            // After an interruption mode_ is WaitFile, so the next pass reads the rest as a
            // header; with no interruption the return leaves the bytes for pump to purge.
            continue;
        }
        const uint8_t* p = link_.begin();
        int r = header_reader_.feed(p, link_.end(), link_.writer().escape_all);
        link_.consumedUpTo(p);
        if (r != HeaderReader::kPending) onHeader(r);
    }
}

void ZmodemSender::onHeader(int r) {
    rx_ = header_reader_.header();
    // The reader restarts here without a new input deadline; the handlers that send call
    // waitHeader for that.
    header_reader_.start();
    switch (mode_) {
        case Mode::WaitInit:
            return onInitHeader(r);
        case Mode::WaitSinitReply:
            return onSinitHeader(r);
        case Mode::WaitFile:
            return onFileHeader(r);
        case Mode::WaitFin:
            return onFinHeader(r);
        // Headers that arrive in Streaming or Done are dropped.
        default:
            return;
    }
}

void ZmodemSender::onInitHeader(int r) {
    std::string_view text;
    switch (r) {
        case ZRINIT:
            takeReceiverInit();
            sendInit(false);
            return;
        case ZNAK:
            text = "NAK received";
            break;
        case -7:
            text = "BAD CHAR";
            break;
        case -2:
            text = "CRC Error";
            break;
        case -1:
            text = "Timeout";
            break;
        case ZCHALLENGE:
            // A ZCHALLENGE is answered with ZACK, echoing its four header bytes.
            link_.hexHeader(ZACK, rx_);
            return;
        case ZCOMMAND:
            tx_ = Header{};
            // A ZCOMMAND in this phase draws ZRQINIT again.
            sendHex(ZRQINIT);
            state_ = ZRQINIT;
            return;
        case ZABORT:
        case ZCAN:
            return finish(xfer_error::kCancelReceived);
        // Other types are ignored and count no error.
        default:
            return;
    }
    if (++error_count_ > max_errors_) {
        error_count_ = 0;
        return finish(xfer_error::kMaxErrors);
    }
    events_.retry(text, error_count_);
    // Each counted error repeats the header in state_, which is ZRQINIT during this phase.
    sendHex(state_);
}

void ZmodemSender::takeReceiverInit() {
    receiver_init_ = rx_;
    crc32_data_ = (rx_.zf0() & CANFC32) != 0;
    link_.writer().escape_all = (rx_.zf0() & ESCCTL) != 0;
    // The receiver's buffer size is P0 plus 256 times P1. For example, P0 0 and P1 4 give 1024,
    // which is taken up to blockLength(), and every subpacket then ends ZCRCW and waits for a
    // ZACK. A size of 0 means streaming with ZCRCG.
    uint32_t buffer = rx_.p[0] + 256u * rx_.p[1];
    if (buffer != 0) {
        // Honour the receiver's buffer, but never beyond our own block buffer.
        block_length_ = std::min(buffer, options_.blockLength());
        frame_end_base_ = frame_end_ = ZCRCW;
    } else {
        block_length_ = options_.blockLength();
        frame_end_base_ = frame_end_ = ZCRCG;
    }
}

void ZmodemSender::sendInit(bool from_file) {
    sinit_from_file_ = from_file;
    // ZSINIT is sent only when the option asks for escaping and the receiver is not escaping
    // already; otherwise the send goes straight on.
    if (link_.writer().escape_all || !options_.escape_control) return afterInit();
    // Escaping starts now, so the ZSINIT's own subpacket is already escaped.
    link_.writer().escape_all = true;
    sendSinit();
}

void ZmodemSender::sendSinit() {
    // TESCCTL sits in ZF0 (P3). The attention string sent is empty: a single NUL ended by ZCRCW
    // with a CRC-16.
    tx_ = Header{{0, 0, 0, TESCCTL}};
    sendHex(ZSINIT);
    static constexpr uint8_t kEmptyAttention[1] = {0};
    link_.writer().subpacket(link_.buffer(), kEmptyAttention, ZCRCW, false);
    // The count lets onFileHeader tell a late ZACK for a ZSINIT from the answer to a ZFILE.
    ++sinit_unanswered_;
    waitHeader(Mode::WaitSinitReply);
}

void ZmodemSender::onSinitHeader(int r) {
    if (r == ZACK && sinit_unanswered_ > 0) --sinit_unanswered_;
    // A ZACK, or a ZRINIT that shows ESCCTL, completes the init; a ZRINIT without it repeats
    // ZSINIT without counting an error; other replies count one.
    if ((r == ZRINIT && (rx_.zf0() & ESCCTL)) || r == ZACK) return afterInit();
    if (r == ZRINIT) return sendSinit();
    if (r == ZCAN) return finish(xfer_error::kCancelReceived);
    if (++error_count_ > max_errors_) {
        error_count_ = 0;
        return finish(xfer_error::kMaxErrors);
    }
    events_.retry("Bad response", error_count_);
    sendSinit();
}

void ZmodemSender::afterInit() {
    // During a file, a ZFILE still waiting for its answer is sent again; once data or ZEOF has
    // gone out, the send moves to the next file.
    if (!sinit_from_file_) return startFile(0);
    if (state_ == ZFILE) {
        sendFileInfo();
        waitHeader(Mode::WaitFile);
    } else {
        startFile(file_index_ + 1);
    }
}

// ---- files ----

void ZmodemSender::startFile(size_t index) {
    // Zero-length files are reported and passed over. When no file is left, or there was none,
    // ZFIN follows.
    for (file_index_ = index; file_index_ < paths_.size(); ++file_index_) {
        const std::string& path = paths_[file_index_];
        start_ms_ = now_;
        bytes_done_ = 0;
        last_rpos_.reset();
        std::optional<uint64_t> size = files_.size(path);
        // A size that cannot be read ends the whole batch, not only this file.
        if (!size) return finish(xfer_error::kFileOpen);
        std::string name(baseName(path));
        std::string size_text = std::to_string(*size);
        // info_ is the name, a NUL, the size in decimal and two NULs. For example, "a.txt" of 12
        // bytes gives "a.txt\0" followed by "12\0\0".
        info_.assign(name.begin(), name.end());
        info_.push_back(0);
        info_.insert(info_.end(), size_text.begin(), size_text.end());
        info_.insert(info_.end(), {0, 0});
        events_.fileName(name);
        file_size_ = *size;
        events_.fileSize(size_text);
        if (*size == 0) {
            events_.error("File is zero length");
            continue;
        }
        progress();
        sendFileInfo();
        waitHeader(Mode::WaitFile);
        return;
    }
    finishBatch();
}

void ZmodemSender::sendFileInfo() {
    tx_ = Header{};
    // The ZFILE header has all-zero flags and is binary, with a CRC-32 when the receiver offered
    // it; its subpacket ends ZCRCW.
    link_.writer().binaryHeader(link_.buffer(), ZFILE, tx_, crc32_data_);
    link_.writer().subpacket(link_.buffer(), info_, ZCRCW, crc32_data_);
    state_ = ZFILE;
}

void ZmodemSender::finishBatch() {
    tx_ = Header{};
    events_.status("Sending FIN header");
    sendHex(ZFIN);
    waitHeader(Mode::WaitFin);
}

void ZmodemSender::onFileHeader(int r) {
    switch (r) {
        case ZRINIT:
            // The same ZRINIT again while our ZFILE waits for its answer is the receiver's reply
            // to our ZRQINIT crossing the ZFILE: sending the ZFILE again would draw a second
            // ZSKIP or ZRPOS that the next file would take as its own. A lost ZFILE is sent
            // again on the timeout.
            if (state_ == ZFILE && rx_ == receiver_init_) return;
            takeReceiverInit();
            sendInit(true);
            return;
        case ZSKIP:
            // A skipped file moves on to the next path.
            return startFile(file_index_ + 1);
        case ZACK:
            // The receiver answers in order: while a ZSINIT is unanswered, a ZACK is its answer,
            // not the answer to the ZFILE that followed it.
            if (state_ == ZFILE && sinit_unanswered_ > 0) {
                --sinit_unanswered_;
                return;
            }
            // Any other ZACK is taken as a position to send from, just like a ZRPOS.
            [[fallthrough]];
        case ZRPOS: {
            uint32_t pos = rx_.position();
            // A position past the end, or a ZRPOS that does not move on, is an error: a receiver
            // that keeps asking cannot hold the transfer forever.
            if (pos > file_size_) {
                fileRetry("Bad response");
                return;
            }
            if (r == ZRPOS) {
                // Only ZRPOS is checked: a position not past the last one counts an error, but
                // data is still sent. For example, after ZRPOS 4096, a second ZRPOS 4096 counts
                // one error, while ZRPOS 8192 counts none.
                if (last_rpos_ && pos <= *last_rpos_ && ++error_count_ > max_errors_) {
                    error_count_ = 0;
                    return finish(xfer_error::kMaxErrors);
                }
                last_rpos_ = pos;
            }
            return sendFileData(pos, r);
        }
        case ZNAK:
        case -7:
        case -2:
        case -1:
            fileRetry("Bad response");
            return;
        case ZABORT:
        case ZFERR:
        case ZCAN:
            return finish(xfer_error::kCancelReceived);
        default:
            return;
    }
}

bool ZmodemSender::fileRetry(std::string_view text) {
    if (++error_count_ > max_errors_) {
        error_count_ = 0;
        finish(xfer_error::kMaxErrors);
        return true;
    }
    events_.retry(text, error_count_);
    // In ZEOF the last short block (last_length_ bytes of block_) goes again with ZCRCE, followed
    // by the ZEOF header. In ZFILE the file header is repeated. In ZDATA nothing is sent.
    switch (state_) {
        case ZEOF:
            link_.writer().subpacket(link_.buffer(), std::span(block_.data(), last_length_), ZCRCE,
                                     crc32_data_);
            link_.writer().binaryHeader(link_.buffer(), ZEOF, tx_, crc32_data_);
            break;
        case ZFILE:
            sendFileInfo();
            break;
        case ZDATA:
            break;
        default:
            sendHex(state_);
            break;
    }
    return false;
}

void ZmodemSender::onFinHeader(int r) {
    switch (r) {
        case ZFIN: {
            static constexpr uint8_t kOO[2] = {'O', 'O'};
            // The receiver's ZFIN is answered with "OO", and the send ends with success.
            link_.bytes(kOO);
            return finish(0);
        }
        case ZABORT:
        case ZCAN:
            return finish(xfer_error::kCancelReceived);
        case -2:
        case -1:
            // A CRC error or a timeout while waiting for ZFIN ends the send with that code.
            return finish(r);
        default:
            return;
    }
}

// ---- data ----

void ZmodemSender::sendFileData(uint32_t position, int trigger) {
    // The ZFILE has its answer: any ZSINIT still unanswered never will be.
    sinit_unanswered_ = 0;
    // The binary ZDATA header names the start position; pump sends the subpackets after it.
    tx_ = Header::at(position);
    link_.writer().binaryHeader(link_.buffer(), ZDATA, tx_, crc32_data_);
    state_ = ZDATA;
    stream_pos_ = position;
    stream_trigger_ = trigger;
    mode_ = Mode::Streaming;
}

void ZmodemSender::pump(uint64_t now_ms) {
    now_ = now_ms;
    size_t sent = 0;
    // Each call sends at least one subpacket and stops once sent reaches kPumpBytes or the mode
    // leaves Streaming.
    while (mode_ == Mode::Streaming && sent < kPumpBytes) {
        // Input that came before this subpacket and was no interruption is stale.
        link_.purge();
        block_.resize(block_length_);
        std::optional<size_t> got = files_.read(paths_[file_index_], stream_pos_, block_);
        if (!got) {
            dataResult(xfer_error::kFileOpen);
            break;
        }
        // A short read means the file has ended: that subpacket ends ZCRCE and a ZEOF follows. For
        // example, a 2500-byte file with 1024-byte blocks sends 1024, 1024 and 452 bytes, then
        // ZEOF 2500; a 2048-byte file sends an empty ZCRCE subpacket after its second block.
        size_t count = std::min<size_t>(*got, block_length_);
        bool last = count < block_length_;
        uint8_t end = last ? ZCRCE : frame_end_;
        if (last) last_length_ = count;
        link_.writer().subpacket(link_.buffer(), std::span(block_.data(), count), end, crc32_data_);
        bytes_done_ = stream_pos_ + count;
        progress();
        sent += count + 8;
        if (last) {
            dataResult(1);
        } else if (end == ZCRCW) {
            dataResult(0);
        } else {
            // ZCRCG goes on to the next block without a reply.
            stream_pos_ = bytes_done_;
        }
    }
    link_.flush(now_);
}

bool ZmodemSender::interrupted(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes)
        if (b == CAN || b == ZPAD) {
            // An empty ZCRCE subpacket closes the frame, then the sender waits for the receiver's
            // header.
            link_.writer().subpacket(link_.buffer(), {}, ZCRCE, crc32_data_);
            dataResult(0);
            return true;
        }
    return false;
}

void ZmodemSender::dataResult(int r) {
    if (r < 0) {
        // The CANs are sent only when the stream began with a ZRPOS.
        if (stream_trigger_ == ZRPOS) {
            static constexpr uint8_t kCancel[5] = {CAN, CAN, CAN, CAN, CAN};
            link_.bytes(kCancel);
        }
        return finish(r);
    }
    if (r == 1) {
        tx_ = Header::at(uint32_t(bytes_done_));
        events_.status("Sending EOF");
        link_.writer().binaryHeader(link_.buffer(), ZEOF, tx_, crc32_data_);
        state_ = ZEOF;
    }
    // After a ZRPOS-started stream, a streaming send that had dropped to ZCRCW returns to ZCRCG;
    // otherwise a stop (r 0) selects ZCRCW. For example, base ZCRCG: an interrupted stream sets
    // ZCRCW, the next ZRPOS stream sends one ZCRCW block and then restores ZCRCG.
    if (stream_trigger_ == ZRPOS) {
        if (frame_end_base_ == ZCRCG && frame_end_ == ZCRCW)
            frame_end_ = ZCRCG;
        else if (r == 0)
            frame_end_ = ZCRCW;
    }
    waitHeader(Mode::WaitFile);
}

void ZmodemSender::progress() {
    events_.progress(TransferCounters{TransferDirection::Sending, bytes_done_, file_size_, 0,
                                      start_ms_, now_, error_count_});
}

void ZmodemSender::finish(int result) {
    // The sender's finish writes nothing; it marks the send done once and reports the result.
    if (mode_ == Mode::Done) return;
    mode_ = Mode::Done;
    result_ = result;
    events_.finished(result);
}

}  // namespace orv::xfer
