package p3;

class Local {
    static int count;
}
