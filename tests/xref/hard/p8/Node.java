package p8;

class Node {}
