/*
 * Names every field of the file image once, with its byte offset, so the image code and every
 * field-by-field listing visit the same fields in the same order. The layout of the image comes
 * from these numbers, not from how the struct sits in memory. The callable is called 56 times with
 * fields of many types (char and byte arrays of several widths, 16- and 32-bit integers and
 * LogFont), so it has to accept each of them; with a const entry, every field reaches it as a
 * const reference. ext is not listed, so the sidecar settings never enter the image or these
 * listings.
 */
#pragma once
// The fields of the entry record in file order, with their byte offsets. One list drives the file
// image (serialize/deserialize) and every field-by-field listing such as `--show-entry`.

#include "book/SessionEntry.h"

namespace orv::book {

// Calls f(name, offset, field) for every field in file order. Entry may be const or not.
template <class Entry, class F>
void forEachEntryField(Entry& e, F&& f) {
    // Each offset is the previous offset plus the previous field's size: entry_name starts at 88
    // because host_address is 88 bytes.
    f("host_address", 0, e.host_address);
    f("entry_name", 88, e.entry_name);
    f("reserved_152", 152, e.reserved_152);
    f("reserved_154", 154, e.reserved_154);
    f("reserved_156", 156, e.reserved_156);
    f("reserved_158", 158, e.reserved_158);
    f("reserved_160", 160, e.reserved_160);
    f("reserved_162", 162, e.reserved_162);
    f("reserved_164", 164, e.reserved_164);
    f("transfer_protocol", 166, e.transfer_protocol);
    f("zmodem_skip_existing", 168, e.zmodem_skip_existing);
    f("zmodem_crash_recover", 170, e.zmodem_crash_recover);
    f("reserved_172", 172, e.reserved_172);
    f("reserved_174", 174, e.reserved_174);
    f("ascii_strip_lf", 176, e.ascii_strip_lf);
    f("ascii_start_char", 178, e.ascii_start_char);
    f("ascii_end_char", 180, e.ascii_end_char);
    f("keep_backup", 182, e.keep_backup);
    f("capture_enabled", 184, e.capture_enabled);
    f("reserved_186", 186, e.reserved_186);
    f("reserved_188", 188, e.reserved_188);
    f("terminal_type", 190, e.terminal_type);
    f("reserved_192", 192, e.reserved_192);
    f("cr_to_crlf_inbound", 194, e.cr_to_crlf_inbound);
    f("cr_to_crlf_outbound", 196, e.cr_to_crlf_outbound);
    f("local_echo", 198, e.local_echo);
    f("reserved_200", 200, e.reserved_200);
    f("download_dir", 202, e.download_dir);
    // download_dir at 202 is 1028 bytes wide, so capture_dir starts at 1230 and use_firewall at
    // 1230 + 1028 = 2258.
    f("capture_dir", 1230, e.capture_dir);
    f("use_firewall", 2258, e.use_firewall);
    f("rlogin_user", 2262, e.rlogin_user);
    f("login_protocol", 2294, e.login_protocol);
    f("strip_high_bit", 2298, e.strip_high_bit);
    f("reserved_2302", 2302, e.reserved_2302);
    // The font is the 60-byte LogFont, covering 2318 to 2377, which puts default_colors at 2378.
    f("font", 2318, e.font);
    f("default_colors", 2378, e.default_colors);
    f("background_color", 2380, e.background_color);
    f("text_color", 2384, e.text_color);
    f("zmodem_segmented", 2388, e.zmodem_segmented);
    f("wide_columns", 2390, e.wide_columns);
    f("autowrap", 2392, e.autowrap);
    f("kermit_8bit_prefix", 2394, e.kermit_8bit_prefix);
    f("kermit_packet_size", 2396, e.kermit_packet_size);
    f("max_errors", 2398, e.max_errors);
    f("zmodem_escape_control", 2400, e.zmodem_escape_control);
    f("backspace_is_delete", 2402, e.backspace_is_delete);
    f("ascii_line_delay", 2404, e.ascii_line_delay);
    f("ascii_char_delay", 2406, e.ascii_char_delay);
    f("telnet_binary", 2408, e.telnet_binary);
    f("terminal_id", 2410, e.terminal_id);
    f("port", 2426, e.port);
    f("display_controls", 2430, e.display_controls);
    f("keypad_application", 2432, e.keypad_application);
    f("term_height", 2434, e.term_height);
    f("resize_mode", 2436, e.resize_mode);
    // The last field is 4 bytes wide at 2438, so the image ends at 2442, which is kEntryFileSize.
    f("scroll_lock", 2438, e.scroll_lock);
}

}  // namespace orv::book
