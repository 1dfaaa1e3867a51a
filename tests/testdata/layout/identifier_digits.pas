program Digits;
type
Object3DType = Integer;
CO80Type = Byte;
var
Type1: array [1..2] of Integer;
End1, Begin2: Integer;
begin
Type1 [1] := End1;
Begin2 := Type1 [2];
WriteLn (Object3DType (1), CO80Type (2))
end.
