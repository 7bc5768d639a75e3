
SysOp
|09
|0E
|0F
|0A
|0C
|0B
|07
|0D
