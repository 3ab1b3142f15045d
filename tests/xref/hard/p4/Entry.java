package p4;

// The package's own Entry, hidden where Holder.Entry is imported statically.
public class Entry {}
