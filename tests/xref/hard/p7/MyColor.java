package p7;

// A field inherited from a JDK class wins over the tree's type RED.
public class MyColor extends java.awt.Color {
    public MyColor() { super(0); }
    int rgb = RED.getRGB();         // Color.RED
    RED typed;                      // p7.RED
    int own = p7.RED.getRGB();      // qualified: p7.RED
}
