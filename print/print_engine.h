#pragma once
// The print engine's start and end in the program: the engine state over the
// system's printers and fonts.
class PrintEntries;

// Makes the engine state (font lists, printer settings); a QApplication must
// exist. entries: the preview and print loop; nullptr takes the engine's own
// preview (print/preview.h), which prints through the installed print loop.
void StartPrintEngine(PrintEntries* entries = nullptr);
void StopPrintEngine();
