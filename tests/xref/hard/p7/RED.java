package p7;

// A type named like a field of the JDK's Color.
public class RED {
    public static int getRGB() { return 0; }
}
