package p11;

public class Consts {
    public static final Object Widget = new Object();
}
