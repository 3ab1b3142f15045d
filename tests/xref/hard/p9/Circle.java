package p9;

class Circle {}
