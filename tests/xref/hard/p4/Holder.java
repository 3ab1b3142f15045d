package p4;

public class Holder {
    public static class Entry {
        public static int size() { return 0; }
    }
    public static final int CONST = 3;
    public static int Entry() { return 1; }
    public interface Visitor {}
}
