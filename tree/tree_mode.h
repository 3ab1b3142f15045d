#pragma once
// "quillmark SRCDIR OUTDIR -tree": every Java file of SRCDIR as a page of one linked
// site in OUTDIR, with indexes, kept up to date incrementally. The driver has read the
// options (-tab=#, -charset=NAME) into the settings and the tags before the call.
/// The usage errors, found before anything is read or written: a message and status 1,
/// or 0 when the operands will do.
int checkTreeOperands(const char* srcdir, const char* outdir);
/// Returns the exit status: 0, or 1 after a usage error or any file not read or written.
int runTree(const char* srcdir, const char* outdir);
