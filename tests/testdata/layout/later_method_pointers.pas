unit Pointers;
{$mode delphi}
interface
type
TNotify = procedure (Sender: TObject) of object;
TFilter = function (const S: string): Boolean of object;
TAction = reference to procedure (X: Integer);
TList<T> = class
FItems: array of T;
end;
TInts = TList<Integer>;
TVec = record
X, Y: Double;
class operator Add (const A, B: TVec): TVec;
end;
var
OnChange: TNotify;
Count: Integer;
implementation
class operator TVec.Add (const A, B: TVec): TVec;
begin
Result.X := A.X + B.X;
end;
end.
