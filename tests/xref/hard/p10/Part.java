package p10;

class Part {}
