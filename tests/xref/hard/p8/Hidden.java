package p8;

class Hidden {}
