/*
 * Fixed English strings for print and conversion outcomes. openPrinter turns kNoPrinterFound and
 * kFailedToPrint into its error text through QString::fromLatin1, so those two must stay within
 * Latin-1.
 */
#pragma once
// The texts of printing and conversion, shown as they are.

namespace orv::session {

inline constexpr const char* kNoPrinterFound = "No printer found";
inline constexpr const char* kFailedToPrint = "Failed to print";
inline constexpr const char* kUserCancelledPrinting = "User cancelled printing";
inline constexpr const char* kBufferDocument = "Buffer";
inline constexpr const char* kLogfileDocument = "Logfile";

inline constexpr const char* kWrongType = "File is of wrong type";
inline constexpr const char* kConversionComplete = "Coversion complete";
inline constexpr const char* kTranslationError = "Translation error";
inline constexpr const char* kConversionCancelled = "Conversion cancelled";

}  // namespace orv::session
