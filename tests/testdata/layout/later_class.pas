unit Classes2;
{$mode objfpc}{$H+}
interface
uses
SysUtils;
type
TBase = class;
TBaseClass = class of TBase;
EFailure = class(Exception);
TBase = class(TObject)
private
FCount: Integer;
class var Instances: Integer;
const
kLimit = 10;
strict private
FName: string;
protected
procedure SetName (const Value: string); virtual;
public
constructor Create (const AName: string);
destructor Destroy; override;
class function Make: TBase;
class procedure Reset;
function Find (const Key: string; out Index: Integer): Boolean;
property Name: string read FName write SetName;
published
property Count: Integer read FCount;
property Values [const Key: string]: string read Find;
end;
TForm1 = class(TForm)
ButtonWithAVeryLongName1: TButtonWithAVeryLongName;
Label1: TLabel;
public const
kSize = 1;
end;
TNext = Integer;
implementation
class function TBase.Make: TBase;
begin
Result := TBase.Create ('x');
end;
procedure TBase.SetName (const Value: string);
begin
FName := Value;
end;
end.
