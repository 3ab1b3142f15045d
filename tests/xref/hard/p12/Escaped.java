package p12;

// an escaped line end ends this comment: \u000a class Escaped { Escaped self; Crlf other; }
