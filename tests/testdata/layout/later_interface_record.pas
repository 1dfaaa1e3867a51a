unit Shapes3;
{$mode delphi}
interface
type
IShape = interface;
IShape = interface (IInterface)
['{A1B2C3D4-0000-0000-0000-000000000001}']
function Area: Double;
end;
TPoint = record
private
FX: Integer;
public
procedure Move (DX: Integer);
property X: Integer read FX;
end;
TPointHelper = record helper for TPoint
function Twice: TPoint;
end;
TCircle = class (TInterfacedObject, IShape)
strict private
FRadius: Double;
public
function Area: Double;
end;
implementation
function TCircle.Area: Double;
begin
Result := Pi * FRadius * FRadius;
end;
end.
