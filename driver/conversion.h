#pragma once
// The two ways of turning Java into HTML: the default rules with their emitters and
// document, and "-modern". The driver picks one for the run; nothing below it asks
// which mode is on.

struct Conversion {
    /// The document head ("-doc").
    void (*writeHead)();
    /// The fragment: its frame around the whole converted input. A failed scan ends the
    /// process through scannerFatal.
    void (*writeFragment)();
    /// The document foot ("-doc").
    void (*writeFoot)();
};

extern const Conversion defaultConversion;
extern const Conversion modernConversion;
