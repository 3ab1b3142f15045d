package p11;

// Named like a field that Tricks imports statically on demand.
class Widget {
    static int size;
}
