package p5;

// A tree's own String: in p5 it hides java.lang.String.
public class String {
    public int length() { return 0; }
}
