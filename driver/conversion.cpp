/*
 * Binds each of the two modes to its head, fragment and foot writers, which the driver calls
 * through the chosen Conversion, the head and foot only for a complete document.
 */
#include "driver/conversion.h"

#include "emit/document_frame.h"
#include "emit/emitter_set.h"
#include "emit/modern_document.h"
#include "emit/modern_html.h"
#include "scanner/input_scan.h"
#include "scanner/modern_lexer.h"
#include "scanner/scan_status.h"
#include "scanner/scanner_engine.h"
#include "support/text_input.h"

namespace {

void writeDefaultFragment() {
    writePlainLine("<pre>");
    writePlainLine("<tt>");
    // The pointer starts null, so createEmitters must have run before this.
    runScanner(*emittersInForce);
    writePlainLine("</tt>");
    writePlainLine("</pre>");
}

// Raw standard input, on this thread: the lexer sees every byte, carriage returns and
// byte 26 included.
void writeModernFragment() {
    FdSource input(0);
    ModernHtmlWriter writer;
    writer.begin();
    ScanStatus status = scanModern(input, writer);
    // scannerFatal does not return, so the writer's end() follows only a scan that finished.
    if (status != ScanStatus::done) scannerFatal(scanStatusMessage(status));
    writer.end();
}

}  // namespace

const Conversion defaultConversion = {writeDocumentHead, writeDefaultFragment, writeDocumentFoot};
const Conversion modernConversion = {writeModernDocumentHead, writeModernFragment, writeModernDocumentFoot};
